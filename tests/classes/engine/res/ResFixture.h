// Shared ground for the resource tests: a bundle of its own in a temporary folder, the
// resource manager reset around each test, a virtual clock whose time the manager's
// pauses move (so 60 s waits end at once), and a resource channel that tests script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/Res.h"
#include "classes/engine/res/ResChannel.h"
#include "classes/engine/res/ResManager.h"
#include "platform/foundation/VirtualClock.h"
#include "tests/platform/foundation/TempDir.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

// Reads one resource file from bytes.
std::shared_ptr<Res> parse(const Bytes& bytes);

class ResTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a resource file into the bundle folder ("data" or "ipadData").
    void put(int id, const Bytes& bytes, const std::string& folder = "data");
    int64_t elapsedMillis() const;

    testing_support::TempDir bundle;
    platform::VirtualClock clock;
    std::unique_ptr<platform::ClockOverride> clockOverride;
};

// A channel whose resources and data files are complete once requested.
class FakeChannel : public ResChannel {
  public:
    void serve(int id, Bytes bytes);
    void serveData(const std::string& name, Bytes bytes);

    void reqRes(int id, bool isRepaint) override;
    std::shared_ptr<Res> getRes(int id) override;
    void removeRes(int id) override;
    void reqData(const std::string& server, const std::string& path, const std::string& name,
                 bool isRepaint) override;
    platform::BytesPtr getData(const std::string& name) override;
    void removeData(const std::string& name) override;
    void close() override;

    std::vector<int> resRequests() const;
    std::vector<bool> repaintFlags() const;
    std::vector<std::string> dataRequests() const;
    int removals(int id) const;
    bool closed() const;

  private:
    mutable std::mutex mutex_;
    std::map<int, Bytes> served_;
    std::set<int> complete_;
    std::map<std::string, Bytes> servedData_;
    std::set<std::string> completeData_;
    std::vector<int> resRequests_;
    std::vector<bool> repaint_;
    std::vector<std::string> dataRequests_;
    std::map<int, int> removals_;
    bool closed_ = false;
};

}  // namespace fixtures
