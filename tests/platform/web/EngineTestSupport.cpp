/*
 * Sets up one engine page that the whole test program shares, and gives tests blocking ways to use
 * it. A gtest global environment calls makePage before the first test and dropPage after the last.
 * makePage notes whether the engine library was already loaded, installs a virtual clock as the
 * clock override, sets the shown scale, makes a per-process folder, and builds the page with the
 * test bridge script and the recording delegate. Each test's SetUp checks the page exists and
 * clears the delegate's records. evaluateIn and loadPage turn the page's callbacks and delegate
 * calls into waits on the main run loop.
 */
#include "EngineTestSupport.h"

#include <dlfcn.h>

#include <fstream>

#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ShownScale.h"
#include "platform/ui/View.h"
#include "platform/web/WpeEngine.h"
#include "tests/platform/foundation/Waits.h"

namespace webtest {

namespace fs = std::filesystem;

std::unique_ptr<platform::web::WebView> EngineTest::page_;
RecordingDelegate EngineTest::delegate_;
fs::path EngineTest::folder_;
std::unique_ptr<platform::VirtualClock> EngineTest::clock_;
std::unique_ptr<platform::ClockOverride> EngineTest::clockOverride_;

// The page-side bridge as the tests need it: a marker that it ran before the page's scripts.
const char* const kTestBridgeScript = "window.stageBridge = {injected: true};";

bool EngineTest::engineLoadedEarly_ = false;

namespace {

class EngineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // The engine's settings of the environment, made before its threads run.
        platform::web::WpeEngine::prepareProcess();
        EngineTest::makePage();
    }
    void TearDown() override { EngineTest::dropPage(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new EngineEnvironment());

}  // namespace

void EngineTest::makePage() {
    // RTLD_NOLOAD loads nothing and only finds a library already in the process, so this records
    // whether something loaded the engine before the first page; dlclose drops the reference just
    // taken.
    if (void* engine = dlopen("libWPEWebKit-1.1.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        engineLoadedEarly_ = true;
        dlclose(engine);
    }
    clock_ = std::make_unique<platform::VirtualClock>();
    // The override is given the clock, so dropPage resets it before resetting the clock.
    clockOverride_ = std::make_unique<platform::ClockOverride>(*clock_);
    // The game's screen: pages are drawn at 1.5 pixels per point.
    platform::ui::setShownScale(kPixelsPerPoint);
    // The process id keeps test programs running at the same time from sharing one folder.
    folder_ = fs::temp_directory_path() / ("stage-web-test-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    platform::web::WebViewConfig config;
    config.bridgeScript = kTestBridgeScript;
    page_ = platform::web::makeEngineWebView(config);
    // A null page is not an error here; SetUp's assertion reports it in every test.
    if (page_) {
        page_->setDelegate(&delegate_);
        page_->view()->setFrame(platform::ui::Rect(0, 0, 320, 240));
    }
}

void EngineTest::dropPage() {
    page_.reset();
    // The engine's last messages (the page's processes going) are let through.
    platform::RunLoop::main().runFor(platform::fromSeconds(0.1));
    clockOverride_.reset();
    clock_.reset();
    platform::ui::setShownScale(0);
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

void EngineTest::SetUp() {
    ASSERT_NE(page_, nullptr) << "the web engine did not start";
    delegate_.clear();
}

void EngineTest::TearDown() {
    // A test may give the shared page another delegate; this puts the recording one back for the
    // next test.
    if (page_) page_->setDelegate(&delegate_);
}

GameFrames::GameFrames(std::function<void()> eachFrame) : eachFrame_(std::move(eachFrame)) {
    // Repeats every 1/60 s, counting before calling eachFrame, so the callback sees a count that
    // includes its own frame; the destructor cancels the timer because the lambda captures this.
    timer_ = platform::RunLoop::main().scheduleTimer(platform::fromSeconds(1.0 / 60), true, [this] {
        ++count_;
        if (eachFrame_) eachFrame_();
    });
}

GameFrames::~GameFrames() {
    timer_.cancel();
}

std::optional<std::string> EngineTest::evaluate(const std::string& script) {
    return evaluateIn(*page_, script);
}

std::optional<std::string> EngineTest::evaluateIn(platform::web::WebView& page, const std::string& script) {
    bool answered = false;
    std::optional<std::string> answer;
    // If the wait ends before this callback runs, answer stays nullopt and that is what is
    // returned.
    page.evaluateJavaScript(script, [&](std::optional<std::string> json) {
        answered = true;
        answer = std::move(json);
    });
    waitFor([&] { return answered; });
    return answer;
}

bool EngineTest::pageAnswers(const std::string& script, const std::string& expected) {
    return testing_support::asksUntil([&] { return evaluate(script) == expected; });
}

std::string EngineTest::fileURL(const fs::path& path) {
    return "file://" + path.string();
}

std::string EngineTest::loadPage(const std::string& name, const std::string& html) {
    const fs::path path = folder_ / name;
    // The temporary stream is flushed and closed at the end of this statement, before the engine
    // reads the file.
    std::ofstream(path) << html;
    const std::string url = fileURL(path);
    // Counts taken before the load keep earlier records from ending the wait at once; a finish or
    // a failure ends it, and the URL is returned either way.
    const size_t finishedBefore = delegate_.finished.size();
    const size_t failedBefore = delegate_.failed.size();
    page_->loadURL(url, 10);
    waitFor([&] { return delegate_.finished.size() > finishedBefore || delegate_.failed.size() > failedBefore; });
    return url;
}

}  // namespace webtest
