// Page loaders: where the bytes of a script page come from.
//
// LocalPageLoader reads "<root>/<package>/<Simple>.sc" from the bundle folder; class
// names that would leave the folder ("..", absolute parts, back-slashes) are refused.
// HttpPageLoader stays inert: fetching pages would run downloaded code unchecked.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "classes/engine/core/OvDataInputStream.h"

class PageLoader {
  public:
    virtual ~PageLoader() = default;
    // A reader over the page of the class, or null.
    virtual std::unique_ptr<OvDataInputStream> getPageInputStream(std::string_view className) = 0;
};

class LocalPageLoader : public PageLoader {
  public:
    explicit LocalPageLoader(std::filesystem::path root) : root_(std::move(root)) {}
    std::unique_ptr<OvDataInputStream> getPageInputStream(std::string_view className) override;

    // The page file of the class inside root, or nullopt when the name would leave it.
    static std::optional<std::filesystem::path> pagePath(const std::filesystem::path& root,
                                                         std::string_view className);

  private:
    std::filesystem::path root_;
};

class HttpPageLoader : public PageLoader {
  public:
    std::unique_ptr<OvDataInputStream> getPageInputStream(std::string_view) override { return nullptr; }
};
