// The engine's web view end to end: real pages in the engine's processes, their loads, the
// bridge, scripts, URL changes, the navigation policy and input.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include <signal.h>

#include "EngineTestSupport.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/View.h"
#include "platform/web/WpeEngine.h"
#include "platform/web/WpeInput.h"
#include "platform/web/WpeWebView.h"
#include "tests/fixtures/ChildProcesses.h"
#include "tests/fixtures/LoopbackServer.h"

namespace webtest {
namespace {

// Sets one of the engine's durations through its setter (which gives the one before) for the
// object's life.
class EngineDuration {
  public:
    using Duration = std::chrono::steady_clock::duration;
    EngineDuration(Duration (*set)(Duration), Duration value) : set_(set), before_(set(value)) {}
    ~EngineDuration() { set_(before_); }
    EngineDuration(const EngineDuration&) = delete;
    EngineDuration& operator=(const EngineDuration&) = delete;

  private:
    Duration (*set_)(Duration);
    Duration before_;
};

using Loads = EngineTest;

// Whether the page's view shows the colour (red, green, blue) in its middle.
bool pageShows(platform::web::WebView& page, const std::array<int, 3>& colour) {
    const auto* bitmap = dynamic_cast<const platform::ui::BitmapView*>(page.view().get());
    if (bitmap == nullptr || bitmap->pixels().empty()) return false;
    const size_t width = static_cast<size_t>(bitmap->pixelWidth());
    const size_t height = static_cast<size_t>(bitmap->pixelHeight());
    const uint8_t* bgra = &bitmap->pixels()[(height / 2 * width + width / 2) * 4];
    return bgra[2] == colour[0] && bgra[1] == colour[1] && bgra[0] == colour[2];
}

TEST_F(Loads, TheEngineComesWithTheFirstPageOnly) {
    EXPECT_FALSE(engineWasLoadedBeforeThePage());
    void* engine = dlopen("libWPEWebKit-1.1.so.0", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(engine, nullptr);
    if (engine != nullptr) dlclose(engine);
}

TEST_F(Loads, ALocalFileFinishesWithItsURL) {
    const std::string url = loadPage("plain.html", "<html><body><p id=p>plain</p></body></html>");
    ASSERT_EQ(delegate().finished, std::vector<std::string>{url});
    EXPECT_EQ(delegate().started, std::vector<std::string>{url});
    EXPECT_TRUE(delegate().failed.empty());
    EXPECT_EQ(page().currentURL(), url);
    ASSERT_FALSE(delegate().progress.empty());
    EXPECT_EQ(delegate().progress.back(), 1.0);
}

// However long a local page takes to be drawn (here its script holds it up for longer than a
// page of another host may hold the clock), its load holds the game's clock until it is drawn:
// the game's first frame after the load shows it.
TEST_F(Loads, ALocalPageHoldsTheClockUntilItIsDrawnHoweverLongItTakes) {
    const std::array<int, 3> green = {20, 160, 90};
    std::ofstream(folder() / "late.html") << "<html><head><script>for (var end = Date.now() + 1500; "
                                             "Date.now() < end;) {}</script></head><body style='margin:0; "
                                             "background:rgb(20,160,90)'></body></html>";
    std::vector<bool> drawnAtFrame;
    const GameFrames frames([&] { drawnAtFrame.push_back(pageShows(page(), green)); });
    page().loadURL(fileURL(folder() / "late.html"), 10);
    ASSERT_TRUE(clockRunsUntil([&] { return !drawnAtFrame.empty(); }));
    EXPECT_TRUE(drawnAtFrame.front()) << "a frame came before the page was drawn";
    EXPECT_TRUE(clockRunsUntil([] { return !delegate().finished.empty(); }));
}

TEST_F(Loads, ThePageIsLaidOutToItsViewsSize) {
    loadPage("size.html", "<html><body></body></html>");
    page().view()->setFrame(platform::ui::Rect(0, 0, 200, 150));
    EXPECT_TRUE(pageAnswers("[innerWidth, innerHeight]", "[200,150]"));
    page().view()->setFrame(platform::ui::Rect(0, 0, 320, 240));
    EXPECT_TRUE(pageAnswers("[innerWidth, innerHeight]", "[320,240]"));
}

TEST_F(Loads, BridgeMessagesComeFromTheTopFrameOnly) {
    const std::string url = loadPage("bridge.html", R"(<html><body>
<script>
window.webkit.messageHandlers.stageBridge.postMessage({callbackId: "S1", service: "s", arguments: [1, "two"]});
</script>
<iframe srcdoc="<script>
try { window.webkit.messageHandlers.stageBridge.postMessage({from: 'sub'}); parent.subResult = 'posted'; }
catch (e) { parent.subResult = 'threw'; }
</script>"></iframe>
</body></html>)");
    ASSERT_EQ(delegate().finished, std::vector<std::string>{url});
    // The sub-frame's script ran and found no bridge to post to.
    EXPECT_EQ(evaluate("window.subResult"), "\"threw\"");
    EXPECT_EQ(delegate().messages,
              std::vector<std::string>{R"({"callbackId":"S1","service":"s","arguments":[1,"two"]})"});
    // The bridge script ran in the top frame before the page's own scripts.
    EXPECT_EQ(evaluate("window.stageBridge"), R"({"injected":true})");
}

TEST_F(Loads, OnlyJsonTextReachesTheHandler) {
    loadPage("relay.html", "<html><body></body></html>");
    // The page's side throws for what JSON cannot hold; a forged relay event with text that
    // is not JSON is dropped by the relay.
    EXPECT_EQ(evaluate("try { window.webkit.messageHandlers.stageBridge.postMessage(undefined); 'sent' }"
                       " catch (e) { 'threw' }"),
              "\"threw\"");
    evaluate("document.dispatchEvent(new CustomEvent('stagebridgemessage', {detail: '{not json'})); 1");
    evaluate("window.webkit.messageHandlers.stageBridge.postMessage('text'); 1");
    EXPECT_EQ(delegate().messages, std::vector<std::string>{"\"text\""});
}

// A loopback listener that takes connections and never answers; its address is url().
class SilentServer {
  public:
    SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/silent";
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    // Empty when the listener could not be made.
    const std::string& url() const { return url_; }

  private:
    int fd_;
    std::string url_;
};

// A stopped load, whether it had started or not, holds the run loop's clock no longer and
// never times out; the page keeps what it showed and loads the next page as ever.
TEST_F(Loads, AStoppedLoadHoldsNoTimeAndThePageGoesOn) {
    const SilentServer silent;
    ASSERT_FALSE(silent.url().empty());
    std::ofstream(folder() / "stopped.html") << "<html><body>stopped</body></html>";
    struct Case {
        const char* label;
        std::string url;
        bool started;  // stopped once the engine has started the load
    } cases[] = {
        {"before it started", fileURL(folder() / "stopped.html"), false},
        {"while it waits for an answer", silent.url(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string shown = loadPage("shown.html", "<html><body>shown</body></html>");
        delegate().clear();
        page().loadURL(c.url, 20);
        if (c.started) {
            ASSERT_TRUE(waitFor([] { return !delegate().started.empty(); }));
        }
        page().stopLoading();
        EXPECT_EQ(platform::OutsideWork::inFlight(), 0) << "the stopped load holds the clock";
        const GameFrames frames;
        EXPECT_TRUE(clockRunsUntil([&] { return frames.count() >= 30; }));
        EXPECT_TRUE(delegate().finished.empty());
        EXPECT_TRUE(delegate().changed.empty());
        for (const auto& [url, error] : delegate().failed)
            EXPECT_NE(error, "the load timed out") << url;
        EXPECT_EQ(page().currentURL(), shown);
        EXPECT_EQ(evaluate("document.body.textContent"), "\"shown\"");
        const std::string next = loadPage("next.html", "<html><body>next</body></html>");
        EXPECT_EQ(delegate().finished, std::vector<std::string>{next});
    }
}

// A page slow to come, whose host never answers or whose script runs on, holds the run loop's
// clock a moment only: the game's frames go on while the page's work goes on.
TEST_F(Loads, APageSlowToComeHoldsTheClockAMomentOnly) {
    const SilentServer silent;
    ASSERT_FALSE(silent.url().empty());
    auto slow = platform::web::makeEngineWebView({});
    ASSERT_NE(slow, nullptr);
    RecordingDelegate slowDelegate;
    slow->setDelegate(&slowDelegate);
    slow->loadHTML("<html><body>slow</body></html>", "");
    ASSERT_TRUE(waitFor([&] { return !slowDelegate.finished.empty(); }));
    delegate().clear();
    const GameFrames frames;

    // A second of the game's frames while the host still has not answered.
    page().loadURL(silent.url(), 20);
    const int beforeTheLoad = frames.count();
    EXPECT_TRUE(clockRunsUntil([&] { return frames.count() >= beforeTheLoad + 60; }));
    EXPECT_TRUE(page().isLoading());
    EXPECT_TRUE(delegate().failed.empty());
    page().stopLoading();

    // Frames while a script runs for seconds, before its answer.
    std::optional<int> framesAtTheAnswer;
    const int beforeTheScript = frames.count();
    slow->evaluateJavaScript("for (var end = Date.now() + 5000; Date.now() < end;) {} 1",
                             [&](std::optional<std::string>) { framesAtTheAnswer = frames.count(); });
    ASSERT_TRUE(clockRunsUntil([&] { return framesAtTheAnswer.has_value(); }));
    EXPECT_GT(*framesAtTheAnswer, beforeTheScript) << "the game's frames stood still for the script";
    slow->setDelegate(nullptr);
}

using Scripts = EngineTest;

TEST_F(Scripts, AnswersAsJsonOrNothing) {
    loadPage("scripts.html", "<html><body><p id=p>words</p></body></html>");
    const struct {
        const char* script;
        std::optional<std::string> answer;
    } cases[] = {
        {"1 + 2", "3"},
        {"({a: [1, 'x', null], b: true})", R"({"a":[1,"x",null],"b":true})"},
        {"document.getElementById('p').textContent", "\"words\""},
        {R"('quote " and \\ back')", R"("quote \" and \\ back")"},
        {"throw new Error('no')", std::nullopt},
        {"undefined", std::nullopt},
        {"this is not a script", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.script), c.answer) << c.script;
}

TEST_F(Scripts, APageThatGoesWithAScriptUnderWayAnswersNoOneAndHoldsNoTime) {
    // The program's page holds the clock no more (its last load is drawn).
    ASSERT_TRUE(clockRunsUntil([] { return platform::OutsideWork::inFlight() == 0; }));
    auto second = platform::web::makeEngineWebView({});
    ASSERT_NE(second, nullptr);
    second->loadHTML("<html><body>second</body></html>", "");
    bool answered = false;
    second->evaluateJavaScript("1", [&](std::optional<std::string>) { answered = true; });
    second.reset();
    // The first page still works, and nothing holds virtual time any more.
    EXPECT_EQ(evaluate("2"), "2");
    EXPECT_EQ(platform::OutsideWork::inFlight(), 0);
    const GameFrames frames;
    EXPECT_TRUE(clockRunsUntil([&] { return frames.count() >= 30; }));
    EXPECT_FALSE(answered);
}

// Headless (the run loop's virtual clock) and in a window (the real clock).
TEST_F(Scripts, TimersAnimationFramesAndCssAnimationsRunAsInAVisibleTab) {
    for (const bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "in a window");
        std::optional<platform::ClockOverride> realClock;
        if (!headless) realClock.emplace(platform::SystemClock::instance());
        loadPage("clock.html", R"html(<html><head><style>
@keyframes slide { from { left: 0px } to { left: 100px } }
#box { position: absolute; width: 10px; height: 10px; background: red; animation: slide 1s linear infinite }
</style></head><body><div id=box></div><script>
window.frames = 0;
setTimeout(function () { window.fired = true; }, 400);
(function frame(at) {
  if (window.frames++ === 1) window.firstFrameAt = at;
  window.lastFrameAt = at;
  requestAnimationFrame(frame);
})();
</script></body></html>)html");
        EXPECT_EQ(evaluate("[document.visibilityState, document.hidden, document.hasFocus()]"),
                  "[\"visible\",false,true]");
        // A second of the game's frames, on the run loop's time, virtual or real, is at least a
        // second of the page's.
        const GameFrames frames;
        ASSERT_TRUE(clockRunsUntil([&] { return frames.count() >= 60; }));
        EXPECT_EQ(evaluate("window.fired"), "true");
        // Animation frames come, at most 60 a second of the page's time.
        const int pageFrames = std::stoi(evaluate("window.frames").value_or("0"));
        EXPECT_GE(pageFrames, 3) << "no animation frames";
        const double spanMs = std::stod(evaluate("window.lastFrameAt - window.firstFrameAt").value_or("0"));
        EXPECT_LE(pageFrames - 2, 60 * spanMs / 1000 + 2) << pageFrames << " frames in " << spanMs << " ms";
        EXPECT_EQ(evaluate("document.getAnimations().length"), "1");
        EXPECT_EQ(evaluate("document.getAnimations()[0].playState"), "\"running\"");
        EXPECT_EQ(evaluate("document.getAnimations()[0].currentTime > 500"), "true");
    }
}

// Once a page is drawn its timers run beside the game's frames, whether its load goes on (a
// picture its host has not sent yet) or has ended since with nothing more to draw (the host
// gave up on the picture). The page tells when its 400 ms timer starts and when it fires.
TEST_F(Scripts, OnceAPageIsDrawnItsTimersRunBesideTheGamesFrames) {
    struct Case {
        const char* label;
        const char* timerStart;  // the page's script that calls `startTimer`
        bool pictureGivenUpOnceDrawn;
    };
    const Case cases[] = {
        {"while its load goes on",
         "requestAnimationFrame(function () { requestAnimationFrame(startTimer); });", false},
        {"from its load's end", "addEventListener('load', startTimer);", true},
    };
    const std::array<int, 3> violet = {120, 60, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<SilentServer> pictureHost(std::in_place);
        ASSERT_FALSE(pictureHost->url().empty());
        std::ofstream(folder() / "timer.html")
            << "<html><body style='margin:0; background:rgb(120,60,200)'><img style='display:none' src='"
            << pictureHost->url() << "'><script>\n"
            << "function tell(what) { window.webkit.messageHandlers.stageBridge.postMessage(what); }\n"
            << "function startTimer() { tell('started'); setTimeout(function () { tell('fired'); }, 400); }\n"
            << c.timerStart << "\n</script></body></html>";
        delegate().clear();
        // The frame each message had come by.
        std::map<std::string, int> frameOf;
        int frame = 0;
        bool drawn = false;
        const GameFrames frames([&] {
            ++frame;
            for (const std::string& message : delegate().messages)
                frameOf.emplace(message, frame);
            drawn = drawn || pageShows(page(), violet);
        });
        page().loadURL(fileURL(folder() / "timer.html"), 10);
        ASSERT_TRUE(clockRunsUntil([&] { return drawn; }));
        if (c.pictureGivenUpOnceDrawn) pictureHost.reset();
        ASSERT_TRUE(clockRunsUntil([&] { return frameOf.count("\"fired\"") > 0; }));
        ASSERT_EQ(frameOf.count("\"started\""), 1u);
        EXPECT_GT(frameOf["\"fired\""], frameOf["\"started\""]) << "the game's frames stood still";
        page().stopLoading();
    }
}

using Urls = EngineTest;

TEST_F(Urls, HashChangesAndPushStateAreUrlChangesWithoutALoad) {
    const std::string url = loadPage("hash.html", "<html><body><a id=a href='#two'>two</a></body></html>");
    delegate().clear();
    evaluate("location.hash = 'one'; 1");
    ASSERT_TRUE(waitFor([] { return delegate().changed.size() >= 1; }));
    EXPECT_EQ(delegate().changed.back(), url + "#one");
    evaluate("document.getElementById('a').click(); 1");
    ASSERT_TRUE(waitFor([] { return delegate().changed.size() >= 2; }));
    EXPECT_EQ(delegate().changed.back(), url + "#two");
    // A file page may push states of its own path only.
    evaluate("history.pushState({}, '', '#pushed'); 1");
    ASSERT_TRUE(waitFor([] { return delegate().changed.size() >= 3; }));
    EXPECT_EQ(delegate().changed.back(), url + "#pushed");
    EXPECT_TRUE(delegate().started.empty());
    EXPECT_TRUE(delegate().finished.empty());
    EXPECT_EQ(page().currentURL(), url + "#pushed");
}

TEST_F(Urls, ALinkToAnotherPageIsALoadAndBackReturnsToTheFirst) {
    std::ofstream(folder() / "second.html") << "<html><body>second</body></html>";
    const std::string first = loadPage("first.html", "<html><body><a id=a href='second.html'>on</a></body></html>");
    const std::string second = fileURL(folder() / "second.html");
    delegate().clear();
    evaluate("document.getElementById('a').click(); 1");
    ASSERT_TRUE(waitFor([] { return !delegate().finished.empty(); }));
    EXPECT_EQ(delegate().asked, std::vector<std::string>{second});
    EXPECT_EQ(delegate().started, std::vector<std::string>{second});
    EXPECT_EQ(delegate().finished, std::vector<std::string>{second});
    ASSERT_TRUE(page().canGoBack());
    EXPECT_FALSE(page().canGoForward());

    page().goBack();
    ASSERT_TRUE(waitFor([] { return delegate().finished.size() >= 2; }));
    EXPECT_EQ(delegate().finished.back(), first);
    EXPECT_EQ(page().currentURL(), first);
    EXPECT_TRUE(page().canGoForward());
    EXPECT_TRUE(delegate().changed.empty()) << "loads are not URL changes";
}

class Closing : public EngineTest {
  protected:
    // Loads the URL in the page and waits for the load to finish there.
    static bool loadIn(platform::web::WebView& page, RecordingDelegate& told, const std::string& url) {
        const size_t finished = told.finished.size();
        page.loadURL(url, 10);
        return waitFor([&] { return told.finished.size() > finished; }) && page.currentURL() == url;
    }

    // Two pages that come to share a web process: `closing` goes to the server's site and on, which
    // keeps the site's page in its process for going back; `live` goes to the site, into that
    // process, and `closing` goes back there. The server answers `/<name>.html` with a page that
    // shows the name.
    struct SharedProcess {
        RecordingDelegate closingTold, liveTold;
        std::unique_ptr<platform::web::WebView> closing, live;

        SharedProcess(fixtures::LoopbackServer& server, const std::filesystem::path& folder) {
            server.server().Get(R"(/(\w+)\.html)", [](const httplib::Request& request, httplib::Response& response) {
                response.set_content("<html><body>" + request.matches[1].str() + "</body></html>", "text/html");
            });
            for (const std::string name : {"left", "local", "own"})
                std::ofstream(folder / (name + ".html")) << "<html><body>" << name << "</body></html>";
        }

        // Makes the pages; whether they were made and share a process.
        bool build(fixtures::LoopbackServer& server, const std::filesystem::path& folder) {
            closing = platform::web::makeEngineWebView({});
            live = platform::web::makeEngineWebView({});
            if (!closing || !live) return false;
            closing->setDelegate(&closingTold);
            live->setDelegate(&liveTold);
            if (!loadIn(*closing, closingTold, fileURL(folder / "left.html")) ||
                !loadIn(*closing, closingTold, server.url("/first.html")) ||
                !loadIn(*closing, closingTold, fileURL(folder / "local.html")) ||
                !loadIn(*live, liveTold, fileURL(folder / "own.html")) ||
                !loadIn(*live, liveTold, server.url("/second.html")))
                return false;
            const size_t finished = closingTold.finished.size();
            closing->goBack();
            if (!waitFor([&] { return closingTold.finished.size() > finished; }) ||
                closing->currentURL() != server.url("/first.html"))
                return false;
            // In one process, the live page's script runs only once the other's has ended.
            std::optional<std::string> busyUntil, ranAt;
            closing->evaluateJavaScript("var end = Date.now() + 300; while (Date.now() < end) {} end",
                                        [&](std::optional<std::string> json) { busyUntil = std::move(json); });
            ranAt = evaluateIn(*live, "Date.now()");
            if (!waitFor([&] { return busyUntil.has_value(); }) || !ranAt || !busyUntil) return false;
            return std::stoll(*ranAt) >= std::stoll(*busyUntil);
        }
    };
};

// The engine's web processes, as this process's children are named.
constexpr const char* kWebProcess = "WPEWebProcess";

// A delegate that lets its page go (as an owner closing the page does) when it is told a given
// thing, from inside what it is told.
struct ClosingDelegate : RecordingDelegate {
    std::unique_ptr<platform::web::WebView> page;
    std::string closeWhen;  // "asked", "finished" or "changed"

    bool webViewShouldStartLoad(const std::string& url) override {
        const bool allowed = RecordingDelegate::webViewShouldStartLoad(url);
        if (closeWhen == "asked") page.reset();
        return allowed;
    }
    void webViewDidFinishLoad(const std::string& url) override {
        RecordingDelegate::webViewDidFinishLoad(url);
        if (closeWhen == "finished") page.reset();
    }
    void webViewDidChangeURL(const std::string& url) override {
        RecordingDelegate::webViewDidChangeURL(url);
        if (closeWhen == "changed") page.reset();
    }
};

TEST_F(Closing, ADelegateMayLetThePageGoFromInsideWhatItIsTold) {
    struct Case {
        const char* told;
        const char* script;
    };
    const Case cases[] = {
        {"asked", "location.href = 'next.html'; 1"},     // a navigation is put to the delegate
        {"finished", "location.href = 'next.html'; 1"},  // told while the engine tells its web view's signal
        {"changed", "location.hash = 'moved'; 1"},       // a URL change is told after a pump
    };
    std::ofstream(folder() / "closing.html") << "<html><body>closing</body></html>";
    std::ofstream(folder() / "next.html") << "<html><body>next</body></html>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        ClosingDelegate closing;
        closing.page = platform::web::makeEngineWebView({});
        ASSERT_NE(closing.page, nullptr);
        closing.page->setDelegate(&closing);
        closing.page->loadURL(fileURL(folder() / "closing.html"), 10);
        ASSERT_TRUE(waitFor([&] { return !closing.finished.empty(); }));
        closing.closeWhen = c.told;
        closing.page->evaluateJavaScript(c.script, {});
        EXPECT_TRUE(waitFor([&] { return closing.page == nullptr; }));
        // The program's page still works.
        EXPECT_EQ(evaluate("2"), "2");
    }
}

// A page closed while its script runs without end (a loop its timer started, or the owner's
// own script) holds nothing for long: its web process is ended after a short grace time and
// the engine lets its view go; the script's answer reaches no one, and the next page is served
// as ever.
TEST_F(Closing, APageWhoseScriptNeverEndsGoesWithItsProcess) {
    using platform::web::WpeEngine;
    struct Case {
        const char* label;
        const char* pageScript;
        const char* ownersScript;  // under way when the page is closed
    };
    const Case cases[] = {
        {"a loop its timer started", "setTimeout(function () { for (;;) {} }, 0);", nullptr},
        {"the owner's script that loops", "", "for (;;) {} 1"},
    };
    bool answered = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(waitFor([] { return WpeEngine::views() == 1; }))
            << "the views of earlier pages are let go";
        const auto before = fixtures::childProcessorTimes(kWebProcess);
        RecordingDelegate told;
        auto looping = platform::web::makeEngineWebView({});
        ASSERT_NE(looping, nullptr);
        looping->setDelegate(&told);
        looping->loadHTML(
            std::string("<html><body>looping<script>") + c.pageScript + "</script></body></html>", "");
        ASSERT_TRUE(waitFor([&] { return !told.finished.empty(); }));
        answered = false;
        if (c.ownersScript != nullptr)
            looping->evaluateJavaScript(c.ownersScript, [&](std::optional<std::string>) { answered = true; });
        // The page's process has used two seconds of the processor since (a process's start and
        // a page's load take a fraction of that).
        const std::optional<pid_t> running =
            fixtures::waitForChildThatWorked(kWebProcess, before, std::chrono::seconds(2));
        ASSERT_TRUE(running.has_value()) << "no process of the engine's runs the page's script";
        const pid_t process = *running;

        looping.reset();
        EXPECT_TRUE(waitFor([&] { return WpeEngine::views() == 1 && !fixtures::processExists(process); }))
            << WpeEngine::views() << " views, the process "
            << (fixtures::processExists(process) ? "runs" : "ended");
        EXPECT_FALSE(answered);
        delegate().clear();
        const std::string next = loadPage("next.html", "<html><body>next</body></html>");
        EXPECT_EQ(delegate().finished, std::vector<std::string>{next});
        EXPECT_EQ(evaluate("document.body.textContent"), "\"next\"");
    }
}

// Two pages can share a web process: one goes to a site whose process still holds a page the
// other left (kept for going back), and the other goes back to it. A page closed while its
// script runs on for a while does not take the process with it while the other page lives.
TEST_F(Closing, AProcessALivePageSharesIsNotEndedWithAClosedPage) {
    using platform::web::WpeEngine;
    fixtures::LoopbackServer server;
    SharedProcess pages(server, folder());
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitFor([] { return WpeEngine::views() == 1; })) << "the views of earlier pages are let go";
    ASSERT_TRUE(pages.build(server, folder())) << "the two pages are not in one process";
    auto& [closingTold, liveTold, closing, live] = pages;
    ASSERT_EQ(evaluateIn(*live, "window.mark = 'kept'"), "\"kept\"");

    // Closed with a script of three seconds under way: longer than the engine waits for a
    // closed page's process.
    bool answered = false;
    closing->evaluateJavaScript("var end = Date.now() + 3000; while (Date.now() < end) {} 1",
                                [&](std::optional<std::string>) { answered = true; });
    closing.reset();
    EXPECT_TRUE(waitFor([] { return WpeEngine::views() == 2; })) << WpeEngine::views() << " views";
    EXPECT_FALSE(answered);
    EXPECT_EQ(evaluateIn(*live, "window.mark"), "\"kept\"");
    EXPECT_TRUE(liveTold.failed.empty());
    EXPECT_TRUE(loadIn(*live, liveTold, server.url("/third.html")));
}

// A gate that handlers of the server wait on until the test opens it (or ends).
class Gate {
  public:
    ~Gate() { open(); }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    bool isOpen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }
    // Whether it is open, or opens within the time.
    bool waitOpenFor(std::chrono::steady_clock::duration time) {
        std::unique_lock<std::mutex> lock(mutex_);
        return opened_.wait_for(lock, time, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A live page that answered the engine's question about a closed page's process and then goes
// into that process (back to its page kept there) keeps its load: it counts as answered only
// once asked again after the load, which waits for the process; the closed page's script ends,
// and the page comes back as it was left. A navigation refused meanwhile (a sub-frame of the
// page's old document) ends no load of the page's. The hold of a load that does not commit is
// made longer than any machine takes here (the load does commit, once the script ends), or
// none: the process is ended under the load, which is asked for again in a new process.
TEST_F(Closing, ALivePageThatGoesIntoAClosedPagesProcessAfterItAnsweredKeepsItsLoad) {
    using platform::web::WpeEngine;
    struct Case {
        const char* label;
        std::chrono::steady_clock::duration hold;
        const char* whileHeld;  // the live page's old document's script while its load is held
    };
    const Case cases[] = {
        {"nothing happens while the load is held", std::chrono::hours(1), nullptr},
        {"a sub-frame's load is refused while the load is held", std::chrono::hours(1),
         "var frame = document.createElement('iframe'); frame.src = 'refused.html';"
         "document.body.appendChild(frame); 1"},
        {"the load is not held", std::chrono::steady_clock::duration::zero(), nullptr},
    };
    std::ofstream(folder() / "refused.html") << "<html><body>refused</body></html>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool held = c.hold > std::chrono::steady_clock::duration::zero();
        const EngineDuration hold(&platform::web::WpeEngine::setLongestLoadHold, c.hold);
        fixtures::LoopbackServer server;
        SharedProcess pages(server, folder());
        // The closed page's script runs until `scriptEnds` opens; the program's page waits in
        // requests until `programPageFree` opens, and so answers the engine only then. The engine
        // gives a synchronous request ten seconds: the server answers each within a second, and
        // the pages ask again after a request that ran out of time (a busy machine).
        Gate scriptEnds, programPageFree;
        server.server().Get("/ends", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(scriptEnds.isOpen() ? "yes" : "no", "text/plain");
        });
        server.server().Get("/held", [&](const httplib::Request&, httplib::Response& response) {
            const bool free = programPageFree.waitOpenFor(std::chrono::seconds(1));
            response.set_header("Access-Control-Allow-Origin", "*");
            response.set_content(free ? "free" : "held", "text/plain");
        });
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(waitFor([] { return WpeEngine::views() == 1; })) << "the views of earlier pages are let go";
        loadPage("program.html", "<html><body>program</body></html>");
        ASSERT_TRUE(pages.build(server, folder())) << "the two pages are not in one process";
        auto& [closingTold, liveTold, closing, live] = pages;
        liveTold.allow = [](const std::string& url) { return url.find("refused") == std::string::npos; };
        const std::string kept = live->currentURL();
        ASSERT_EQ(evaluateIn(*live, "window.mark = 'kept'"), "\"kept\"");
        const size_t back = liveTold.finished.size();
        live->goBack();
        ASSERT_TRUE(waitFor([&] { return liveTold.finished.size() > back; }));

        // The closed page's script spins, asking the server now and then whether to end.
        const auto before = fixtures::childProcessorTimes(kWebProcess);
        closing->evaluateJavaScript(
            "var asked = 0;"
            "for (;;) {"
            "  if (Date.now() - asked < 100) continue;"
            "  asked = Date.now();"
            "  var request = new XMLHttpRequest(); request.open('GET', '/ends', false);"
            "  try { request.send(); } catch (e) { if (e.name !== 'TimeoutError') throw e; }"
            "  if (request.responseText === 'yes') break;"
            "} 1",
            {});
        bool programAnswered = false;
        std::optional<std::string> programAnswer;
        page().evaluateJavaScript(
            "var answer = '';"
            "while (answer !== 'free') {"
            "  var request = new XMLHttpRequest(); request.open('GET', " +
                nlohmann::json(server.url("/held")).dump() +
                ", false);"
                "  try { request.send(); answer = request.responseText; }"
                "  catch (e) { if (e.name !== 'TimeoutError') throw e; }"
                "} answer",
            [&](std::optional<std::string> json) {
                programAnswer = std::move(json);
                programAnswered = true;
            });
        ASSERT_EQ(evaluateIn(*live, "document.body.textContent"), "\"own\"")
            << "the live page is in the closed one's process";
        closing.reset();
        // The closed page's process has spun for longer than the engine waits for its answer, so
        // the live pages are asked; the live page's answers to two scripts put after that have
        // come, so its answer to the engine's question has.
        ASSERT_TRUE(fixtures::waitForChildThatWorked(kWebProcess, before, std::chrono::milliseconds(1500)));
        ASSERT_TRUE(evaluateIn(*live, "1").has_value());
        ASSERT_TRUE(evaluateIn(*live, "2").has_value());

        const size_t finished = liveTold.finished.size();
        live->goForward();
        if (c.whileHeld != nullptr) {
            ASSERT_EQ(evaluateIn(*live, c.whileHeld), "1");
            ASSERT_TRUE(waitFor([&] { return !liveTold.failed.empty(); }));
            ASSERT_EQ(liveTold.failed.front().second, "the load was refused");
            liveTold.failed.clear();
        }
        // The program's page answers; then the closed page's script ends.
        programPageFree.open();
        ASSERT_TRUE(waitFor([&] { return programAnswered; }));
        ASSERT_EQ(programAnswer, "\"free\"") << "the program's page did not wait for the server";
        ASSERT_EQ(evaluate("3"), "3");
        if (held) {
            scriptEnds.open();
            ASSERT_TRUE(waitFor([&] { return liveTold.finished.size() > finished || !liveTold.failed.empty(); }));
            EXPECT_TRUE(liveTold.failed.empty()) << liveTold.failed.front().second;
            EXPECT_EQ(live->currentURL(), kept);
            EXPECT_EQ(evaluateIn(*live, "window.mark"), "\"kept\"") << "the page did not come back as it was left";
        } else {
            ASSERT_TRUE(waitFor([&] { return liveTold.finished.size() > finished; }));
            EXPECT_EQ(liveTold.finished.back(), kept);
            EXPECT_EQ(live->currentURL(), kept);
            EXPECT_EQ(evaluateIn(*live, "window.mark === undefined"), "true") << "loaded again, not kept";
            scriptEnds.open();
        }
        live.reset();
        EXPECT_TRUE(waitFor([] { return WpeEngine::views() == 1; })) << WpeEngine::views() << " views";
    }
}

// A page whose timer starts a loop that never ends, and the process that runs it.
struct LoopingPage {
    RecordingDelegate told;
    std::unique_ptr<platform::web::WebView> page = platform::web::makeEngineWebView({});
    std::optional<pid_t> process;

    LoopingPage() {
        const auto before = fixtures::childProcessorTimes(kWebProcess);
        if (!page) return;
        page->setDelegate(&told);
        page->loadHTML("<html><body>looping<script>setTimeout(function () { for (;;) {} }, 0);</script></body></html>", "");
        if (testing_support::waitOutside([&] { return !told.finished.empty(); }))
            process = fixtures::waitForChildThatWorked(kWebProcess, before, std::chrono::seconds(1));
    }
};

// A live page's load that never commits (it may be one into the closed page's process) keeps
// that process from being ended for a while only, and goes on undisturbed.
TEST_F(Closing, ALivePagesLoadThatNeverCommitsHoldsAClosedPagesProcessAWhileOnly) {
    using platform::web::WpeEngine;
    const SilentServer silent;
    ASSERT_FALSE(silent.url().empty());
    std::ofstream(folder() / "base.html")
        << "<html><body>base<iframe onload=\"window.framed = (window.framed || 0) + 1\"></iframe></body></html>";
    std::ofstream(folder() / "sub.html") << "<html><body>sub</body></html>";
    struct Case {
        const char* label;
        std::function<void(platform::web::WebView&, RecordingDelegate&)> beginLoad;  // returns once it began
    };
    const Case cases[] = {
        {"one waiting on a host that never answers",
         [&](platform::web::WebView& live, RecordingDelegate& told) {
             live.loadURL(silent.url(), 0);
             ASSERT_TRUE(waitFor([&] { return !told.started.empty(); }));
         }},
        {"one of a sub-frame, whose load the engine does not report",
         [](platform::web::WebView& live, RecordingDelegate&) {
             ASSERT_EQ(evaluateIn(live, "document.querySelector('iframe').src = 'sub.html'; 1"), "1");
             ASSERT_TRUE(testing_support::asksUntil([&] { return evaluateIn(live, "window.framed") == "2"; }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(waitFor([] { return WpeEngine::views() == 1; })) << "the views of earlier pages are let go";
        LoopingPage looping;
        ASSERT_TRUE(looping.process.has_value()) << "no process of the engine's runs the page's script";
        RecordingDelegate liveTold;
        auto live = platform::web::makeEngineWebView({});
        ASSERT_NE(live, nullptr);
        live->setDelegate(&liveTold);
        ASSERT_TRUE(loadIn(*live, liveTold, fileURL(folder() / "base.html")));
        liveTold.clear();
        c.beginLoad(*live, liveTold);
        if (HasFatalFailure()) return;

        looping.page.reset();
        EXPECT_TRUE(waitFor([&] { return WpeEngine::views() == 2 && !fixtures::processExists(*looping.process); }))
            << WpeEngine::views() << " views";
        EXPECT_TRUE(liveTold.failed.empty());
        EXPECT_TRUE(liveTold.finished.empty());
        EXPECT_EQ(evaluateIn(*live, "document.body.firstChild.textContent"), "\"base\"");
    }
}

// A live page whose own process never answers may be in the closed page's process, which is
// kept while the live page lives; once it goes, both processes are ended.
TEST_F(Closing, ALivePageThatNeverAnswersKeepsAClosedPagesProcessUntilItGoes) {
    using platform::web::WpeEngine;
    ASSERT_TRUE(waitFor([] { return WpeEngine::views() == 1; })) << "the views of earlier pages are let go";
    LoopingPage closed;
    ASSERT_TRUE(closed.process.has_value()) << "no process of the engine's runs the page's script";
    const pid_t process = *closed.process;
    RecordingDelegate liveTold;
    auto live = platform::web::makeEngineWebView({});
    ASSERT_NE(live, nullptr);
    live->setDelegate(&liveTold);
    std::ofstream(folder() / "hung.html") << "<html><body>hung</body></html>";
    ASSERT_TRUE(loadIn(*live, liveTold, fileURL(folder() / "hung.html")));
    live->evaluateJavaScript("for (;;) {} 1", {});

    const auto spun = [&] {
        const auto times = fixtures::childProcessorTimes(kWebProcess);
        const auto found = times.find(process);
        return found != times.end() ? found->second : std::chrono::milliseconds(-1);
    };
    const auto atClose = spun();
    closed.page.reset();
    // Well past the engine's wait for the closed page's answer, its process still runs.
    EXPECT_TRUE(waitFor([&] { return spun() - atClose >= std::chrono::seconds(2); }))
        << "the closed page's process " << (fixtures::processExists(process) ? "does not run" : "was ended");

    live.reset();
    EXPECT_TRUE(waitFor([&] { return WpeEngine::views() == 1 && !fixtures::processExists(process); }))
        << WpeEngine::views() << " views";
    EXPECT_EQ(evaluate("1"), "1");
}

using Policy = EngineTest;

TEST_F(Policy, ARefusedNavigationDoesNotLoad) {
    const std::string url = loadPage("start.html", "<html><body>start</body></html>");
    const std::string refused = fileURL(folder() / "refused.html");
    std::ofstream(folder() / "refused.html") << "<html><body><script>window.loadedRefused = 1</script></body></html>";
    delegate().clear();
    delegate().allow = [](const std::string& to) { return to.find("refused") == std::string::npos; };

    // A load of the owner's own.
    page().loadURL(refused, 10);
    ASSERT_TRUE(waitFor([] { return !delegate().failed.empty(); }));
    EXPECT_EQ(delegate().failed.back().first, refused);
    // A navigation of the page's own.
    evaluate("location.href = " + nlohmann::json(refused).dump() + "; 1");
    ASSERT_TRUE(waitFor([] { return delegate().failed.size() >= 2; }));
    EXPECT_EQ(delegate().failed.back().first, refused);
    EXPECT_EQ(delegate().asked, (std::vector<std::string>{refused, refused}));
    EXPECT_TRUE(delegate().started.empty());
    EXPECT_TRUE(delegate().finished.empty());
    EXPECT_TRUE(delegate().changed.empty());
    EXPECT_EQ(page().currentURL(), url);
    EXPECT_EQ(evaluate("document.body.textContent"), "\"start\"");
}

TEST_F(Policy, ALoadThatGetsNoAnswerTimesOut) {
    const SilentServer silent;
    ASSERT_FALSE(silent.url().empty());
    page().loadURL(silent.url(), 0.3);
    EXPECT_TRUE(waitFor([] { return !delegate().failed.empty(); }));
    ASSERT_FALSE(delegate().failed.empty());
    EXPECT_EQ(delegate().failed.back(), std::make_pair(silent.url(), std::string("the load timed out")));
    EXPECT_TRUE(delegate().finished.empty());
}

using Input = EngineTest;

// Two fields, one above the other along the page's top, and what the page saw: the keys it got
// ("keysSeen", whichever element had the focus) and the clipboard events fired at it.
const char* const kTwoFields =
    "<html><body style='margin:0'>"
    "<input id=first style='position:absolute;left:0;top:0;width:300px;height:40px'>"
    "<input id=second style='position:absolute;left:0;top:60px;width:300px;height:40px'>"
    "<script>window.keysSeen = ''; window.clipboardEvents = 0;"
    "addEventListener('keydown', function (e) {"
    "  keysSeen += e.key;"
    "  if (e.key === '!') setTimeout(function () { for (;;) {} }, 0);"
    "  if (e.key === 'a') { var end = Date.now() + 3000; while (Date.now() < end) {} }"
    "}, true);"
    "['beforecopy', 'beforecut', 'beforepaste', 'copy', 'cut', 'paste'].forEach(function (name) {"
    "  document.addEventListener(name, function () { clipboardEvents += 1; }, true);"
    "});</script></body></html>";

// The fields' middles from the page's top, in its view points.
constexpr double kFirstField = 20;
constexpr double kSecondField = 80;

// A tap on a field past the end of its text: what is typed after it goes at the end.
void tapField(platform::web::WebView& page, double field) {
    page.sendPointer(290, field, true);
    page.sendPointer(290, field, false);
}

const char* const kFieldValues =
    "document.getElementById('first').value + ' ' + document.getElementById('second').value";

// How many times the text occurs in the console's lines.
size_t timesSaid(const platform::ConsoleCapture& console, const std::string& text) {
    const std::vector<std::string> lines = console.lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

// A page whose process takes seconds over a key (a handler that runs on) gets every key and tap
// after it in the order they were made: no tap overtakes a letter typed before it, and no
// letter one made before it, so each letter lands in the field the tap before it chose. The
// stall is said once.
TEST_F(Input, KeysAndTapsKeepTheirOrderThroughAStalledPage) {
    platform::ConsoleCapture console;
    loadPage("stalls.html", kTwoFields);
    tapField(page(), kFirstField);
    page().sendText("abcd");
    tapField(page(), kSecondField);
    page().sendText("efgh");
    tapField(page(), kFirstField);
    page().sendText("ij");
    EXPECT_TRUE(pageAnswers(kFieldValues, "\"abcdij efgh\"")) << evaluate(kFieldValues).value_or("no answer");
    EXPECT_EQ(evaluate("keysSeen"), "\"abcdefghij\"");
    EXPECT_EQ(timesSaid(console, platform::web::WpeInput::kStallLine), 1u) << console.printed();
}

// What the page's process handled is asked after its input with a question whose check fires no
// event at the page: a page that guards its clipboard sees none of it.
TEST_F(Input, TheQuestionsAfterInputFireNoEventAtThePage) {
    loadPage("guards.html", kTwoFields);
    tapField(page(), kSecondField);
    page().sendText("xy");
    tapField(page(), kFirstField);
    page().sendText("z");
    tapField(page(), kSecondField);
    ASSERT_TRUE(pageAnswers(kFieldValues, "\"z xy\"")) << evaluate(kFieldValues).value_or("no answer");
    EXPECT_EQ(evaluate("clipboardEvents"), "0");
}

// A page owes input to a process that hangs (a script that loops without end): it keeps what it
// owes, and says the stall once. Its process then ends: the page comes back in a new process,
// and its keys and taps go as they are given, nothing held by what the ended one never answered.
TEST_F(Input, AProcessThatHangsAndEndsOwingInputHoldsNothingAfterIt) {
    platform::ConsoleCapture console;
    const auto before = fixtures::childProcessorTimes(kWebProcess);
    const std::string url = loadPage("hangs.html", kTwoFields);
    tapField(page(), kFirstField);
    page().sendText("b!");
    const std::optional<pid_t> hung =
        fixtures::waitForChildThatWorked(kWebProcess, before, std::chrono::seconds(2));
    ASSERT_TRUE(hung.has_value()) << "no process of the engine's runs the page's loop";
    page().sendText("cd");
    tapField(page(), kSecondField);
    page().sendText("ef");
    EXPECT_TRUE(waitFor([&] { return console.contains(platform::web::WpeInput::kStallLine); }))
        << console.printed();

    delegate().clear();
    ASSERT_EQ(::kill(*hung, SIGKILL), 0);
    ASSERT_TRUE(waitFor([] { return !delegate().finished.empty() || !delegate().failed.empty(); }));
    ASSERT_EQ(delegate().finished, std::vector<std::string>{url}) << "the page came back";
    console.clear();
    tapField(page(), kFirstField);
    page().sendText("gh");
    tapField(page(), kSecondField);
    page().sendText("ij");
    EXPECT_TRUE(pageAnswers("keysSeen + ' ' + " + std::string(kFieldValues), "\"ghij gh ij\""))
        << evaluate("keysSeen").value_or("no answer");
    EXPECT_FALSE(console.contains(platform::web::WpeInput::kStallLine)) << console.printed();
}

class Recovery : public EngineTest {
  protected:
    // The web process of a page: of the engine's processes, the one whose resident memory grows
    // by what the page then fills (the others, a new one starting among them, grow by far less).
    static std::optional<pid_t> processOf(platform::web::WebView& page) {
        constexpr std::size_t kFilled = 128u << 20;
        const auto before = fixtures::childResidentBytes(kWebProcess);
        if (!evaluateIn(page, "window.ballast = new Uint8Array(" + std::to_string(kFilled) + ").fill(1); 1"))
            return std::nullopt;
        for (const auto& [pid, bytes] : fixtures::childResidentBytes(kWebProcess)) {
            const auto earlier = before.find(pid);
            if (earlier != before.end() && bytes > earlier->second + kFilled / 2) return pid;
        }
        return std::nullopt;
    }
};

// A page whose web process ends (killed here, as a crash would end it) is loaded again in a new
// process, as a browser tab is, and takes keys there. If that process ends too soon after, the
// page stays as it is, with one line saying so; it loads nothing more by itself.
TEST_F(Recovery, APageWhoseProcessEndsComesBackOnceAndTakesKeys) {
    const EngineDuration window(&platform::web::WpeEngine::setComeBackWindow, std::chrono::hours(1));
    platform::ConsoleCapture console;
    RecordingDelegate told;
    auto shown = platform::web::makeEngineWebView({});
    ASSERT_NE(shown, nullptr);
    shown->setDelegate(&told);
    shown->view()->setFrame(platform::ui::Rect(0, 0, 320, 240));
    std::ofstream(folder() / "comes-back.html") << kTwoFields;
    const std::string url = fileURL(folder() / "comes-back.html");
    shown->loadURL(url, 10);
    ASSERT_TRUE(waitFor([&] { return !told.finished.empty(); }));
    ASSERT_TRUE(evaluateIn(*shown, "document.getElementById('first').value = 'lost'; 1").has_value());

    const std::optional<pid_t> first = processOf(*shown);
    ASSERT_TRUE(first.has_value());
    told.clear();
    ASSERT_EQ(::kill(*first, SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return !told.finished.empty() || !told.failed.empty(); }))
        << "killed " << *first << "; started " << told.started.size() << "; said:\n" << console.printed();
    EXPECT_EQ(told.started, std::vector<std::string>{url});
    EXPECT_EQ(told.finished, std::vector<std::string>{url});
    EXPECT_TRUE(told.failed.empty());
    tapField(*shown, kFirstField);
    shown->sendText("ok");
    EXPECT_TRUE(testing_support::asksUntil([&] { return evaluateIn(*shown, kFieldValues) == "\"ok \""; }))
        << evaluateIn(*shown, kFieldValues).value_or("no answer");
    EXPECT_FALSE(console.contains(platform::web::WpeWebView::kStaysLine));

    const std::optional<pid_t> second = processOf(*shown);
    ASSERT_TRUE(second.has_value());
    told.clear();
    ASSERT_EQ(::kill(*second, SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return console.contains(platform::web::WpeWebView::kStaysLine); }))
        << console.printed();
    EXPECT_EQ(timesSaid(console, platform::web::WpeWebView::kStaysLine), 1u);
    EXPECT_TRUE(told.started.empty()) << told.started.front();
    EXPECT_EQ(shown->currentURL(), url);
    shown.reset();
    EXPECT_TRUE(waitFor([] { return platform::web::WpeEngine::views() == 1; }));
}

// A page that shows the answer to a form it sent by POST is never loaded again by sending the
// form again: when its web process ends it stays as it is, with one line, and its owner's reload
// of it loads nothing. A redirect that keeps the form (307) is an answer to the form too; an
// answer redirected to a page of its own (303) comes back, by asking for that page.
TEST_F(Recovery, APageThatShowsTheAnswerToASentFormNeverSendsItAgain) {
    using platform::web::WpeWebView;
    const EngineDuration window(&platform::web::WpeEngine::setComeBackWindow, std::chrono::hours(1));
    struct Case {
        const char* label;
        const char* redirect;  // how the server answers the form: "" with a page, else this status
        const char* shown;     // the path of the page that shows the answer
        bool ownersReload;     // the owner reloads the page, rather than its process ending
    };
    const Case cases[] = {
        {"an answer page whose process ends", "", "/sent", false},
        {"an answer page its owner reloads", "", "/sent", true},
        {"a redirect that keeps the form (307), whose process ends", "307", "/kept", false},
        {"a redirect to a page of its own (303), whose process ends", "303", "/result", false},
    };
    fixtures::LoopbackServer server;
    std::atomic<int> formsArrived{0};
    server.server().Get("/form.html", [](const httplib::Request& request, httplib::Response& response) {
        const std::string redirect = request.get_param_value("redirect");
        response.set_content("<html><body><form method=post action='/sent" +
                                 (redirect.empty() ? "" : "?redirect=" + redirect) +
                                 "'><input name=order value=1></form></body></html>",
                             "text/html");
    });
    const auto answer = [&](const httplib::Request& request, httplib::Response& response) {
        if (request.body == "order=1") ++formsArrived;
        const std::string redirect = request.get_param_value("redirect");
        if (redirect.empty()) {
            response.set_content("<html><body>answer</body></html>", "text/html");
        } else {
            response.status = std::stoi(redirect);
            response.set_header("Location", redirect == "307" ? "/kept" : "/result");
        }
    };
    server.server().Post("/sent", answer);
    server.server().Post("/kept", answer);
    server.server().Get("/result", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>result</body></html>", "text/html");
    });
    ASSERT_TRUE(server.start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool stays = std::string(c.shown) != "/result";
        platform::ConsoleCapture console;
        RecordingDelegate told;
        auto shown = platform::web::makeEngineWebView({});
        ASSERT_NE(shown, nullptr);
        shown->setDelegate(&told);
        const std::string form = server.url("/form.html?redirect=" + std::string(c.redirect));
        shown->loadURL(form, 10);
        ASSERT_TRUE(waitFor([&] { return !told.finished.empty(); }));
        told.clear();
        ASSERT_EQ(evaluateIn(*shown, "document.forms[0].submit(); 1"), "1");
        ASSERT_TRUE(waitFor([&] { return !told.finished.empty(); }));
        ASSERT_EQ(shown->currentURL(), server.url(c.shown));
        const int arrived = formsArrived;
        ASSERT_GE(arrived, 1);

        told.clear();
        if (c.ownersReload) {
            shown->reload();
            EXPECT_EQ(timesSaid(console, WpeWebView::kSentFormNotReloadedLine), 1u) << console.printed();
        } else {
            const std::optional<pid_t> process = processOf(*shown);
            ASSERT_TRUE(process.has_value());
            ASSERT_EQ(::kill(*process, SIGKILL), 0);
            // The page stays, saying why, or comes back.
            ASSERT_TRUE(waitFor([&] {
                return console.contains(WpeWebView::kSentFormStaysLine) || !told.finished.empty() ||
                       !told.failed.empty();
            }));
            EXPECT_EQ(console.contains(WpeWebView::kSentFormStaysLine), stays) << console.printed();
            EXPECT_EQ(told.finished,
                      stays ? std::vector<std::string>{} : std::vector<std::string>{server.url(c.shown)});
        }
        EXPECT_EQ(shown->currentURL(), server.url(c.shown));
        // The page still loads what its owner asks for; whatever it would have loaded by itself
        // would have begun before that.
        told.clear();
        shown->loadURL(form, 10);
        ASSERT_TRUE(waitFor([&] { return !told.finished.empty(); }));
        EXPECT_EQ(told.started, std::vector<std::string>{form});
        EXPECT_EQ(formsArrived, arrived) << "the form was sent again";
        EXPECT_FALSE(console.contains(WpeWebView::kStaysLine)) << console.printed();
    }
    EXPECT_TRUE(waitFor([] { return platform::web::WpeEngine::views() == 1; }));
}

}  // namespace
}  // namespace webtest

