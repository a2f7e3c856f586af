// KXUIPackageDownloadController: fetches one node archive ("update.package.down", whose reply
// body is the zip itself) into Documents "kxgame/tmp/<project>/<file>". The body is streamed
// to "<file>.part" under a size cap ("sdk.ui.maxPackageBytes", 32 MiB) and becomes the
// archive only when the reply is HTTP 200, starts with the zip signature, has the expected
// SHA-256 when the check named one, and would unpack safely whole (names, links, encryption,
// sizes and CRCs checked); otherwise it is removed and the fetch fails. A request that cannot
// be enciphered (a missing key) fails at once, unsent. Posts
// "kx_notification_name_down_package_fin" with the success or failure result.
#pragma once

#include <optional>
#include <string>

#include "sdk/core/KXBaseRequestController.h"

class KXUIPackageDownloadController : public KXBaseRequestController {
  public:
    static constexpr const char* kNotificationName = "kx_notification_name_down_package_fin";

    KXUIPackageDownloadController() : KXBaseRequestController(kNotificationName) {}

    // Nothing at all for an empty name; else drops any earlier fetch and starts this one.
    // sha256 is the expected digest in hexadecimal, when the check reply gave one.
    void downloadFile(const std::string& fileName, const std::string& projectName,
                      std::optional<std::string> sha256 = std::nullopt);

    const std::string& projectName() const { return projectName_; }
    const std::string& fileName() const { return fileName_; }

  private:
    struct Fetch;
    void fetchFinished(const std::shared_ptr<Fetch>& fetch, const platform::HttpResponse& response);

    std::string projectName_;
    std::string fileName_;
    platform::HttpTask request_;
};
