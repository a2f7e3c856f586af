// The engine tests' shared ground: one engine page for the whole program (the engine's
// processes start once), a delegate that records what the page tells it, a virtual clock, the
// game's frames on it, and waits on the main run loop that end (the engine's own work is
// waited for in real time, bounded).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/web/WebView.h"
#include "tests/platform/foundation/Waits.h"

namespace webtest {

struct RecordingDelegate : platform::web::WebViewDelegate {
    std::vector<std::string> asked, started, finished, changed, messages;
    std::vector<std::pair<std::string, std::string>> failed;
    std::vector<double> progress;
    // Answers shouldStartLoad; allows everything when empty.
    std::function<bool(const std::string&)> allow;

    bool webViewShouldStartLoad(const std::string& url) override {
        asked.push_back(url);
        return !allow || allow(url);
    }
    void webViewDidStartLoad(const std::string& url) override { started.push_back(url); }
    void webViewDidFinishLoad(const std::string& url) override { finished.push_back(url); }
    void webViewDidFailLoad(const std::string& url, const std::string& error) override {
        failed.emplace_back(url, error);
    }
    void webViewDidChangeURL(const std::string& url) override { changed.push_back(url); }
    void webViewProgressChanged(double value) override { progress.push_back(value); }
    void webViewDidReceiveBridgeMessage(const std::string& json) override { messages.push_back(json); }

    void clear() { *this = RecordingDelegate{}; }
};

// The game's frames as a headless run has them, while the object lives: a tick of the main run
// loop's clock every 60th of a second, each counted and then handed to `eachFrame`.
class GameFrames {
  public:
    explicit GameFrames(std::function<void()> eachFrame = {});
    ~GameFrames();
    GameFrames(const GameFrames&) = delete;
    GameFrames& operator=(const GameFrames&) = delete;
    int count() const { return count_; }

  private:
    std::function<void()> eachFrame_;
    int count_ = 0;
    platform::Timer timer_;
};

class EngineTest : public ::testing::Test {
  public:
    // The screen's pixels per point the pages are drawn at (the game's).
    static constexpr double kPixelsPerPoint = 1.5;

    // The program's page, made once before the first test and gone after the last.
    static void makePage();
    static void dropPage();
    // Whether the engine's libraries were in the process before the first page was made.
    static bool engineWasLoadedBeforeThePage() { return engineLoadedEarly_; }

  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the main run loop until `done`. The wait is outside work of its own: the page's
    // scripts act in the engine's processes whenever they do, so the run loop waits for them in
    // real time rather than jumping virtual time ahead.
    static bool waitFor(const std::function<bool()>& done) { return testing_support::waitOutside(done); }
    // Runs the main run loop until `done` with its clock free to move (the game's frames come
    // as they would).
    static bool clockRunsUntil(const std::function<bool()>& done) { return testing_support::loopUntil(done); }
    // The script's JSON answer in the program's page, or another; nullopt when it has none
    // (or none came).
    static std::optional<std::string> evaluate(const std::string& script);
    static std::optional<std::string> evaluateIn(platform::web::WebView& page, const std::string& script);
    // Asks the page until the script answers `expected` (the page acts on input in its own
    // time); whether it did.
    static bool pageAnswers(const std::string& script, const std::string& expected);
    // Loads a page written into the test folder and waits for it to finish; its URL.
    static std::string loadPage(const std::string& name, const std::string& html);
    static std::string fileURL(const std::filesystem::path& path);

    static platform::web::WebView& page() { return *page_; }
    static RecordingDelegate& delegate() { return delegate_; }
    static const std::filesystem::path& folder() { return folder_; }

  private:
    static std::unique_ptr<platform::web::WebView> page_;
    static RecordingDelegate delegate_;
    static std::filesystem::path folder_;
    static std::unique_ptr<platform::VirtualClock> clock_;
    static std::unique_ptr<platform::ClockOverride> clockOverride_;
    static bool engineLoadedEarly_;
};

}  // namespace webtest
