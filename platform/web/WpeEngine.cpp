#include "platform/web/WpeEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/WebView.h"
#include "platform/web/WpeLibrary.h"
#include "platform/web/WpeWebView.h"

namespace platform::web {

namespace {

// Sources dispatched in one pump at most, so that a busy engine cannot hold the run loop.
constexpr int kMostDispatchesPerPump = 64;
// The longest the run loop waits before pumping again: the engine's events (its processes'
// messages, its timers) do not wake the run loop.
constexpr auto kPumpInterval = std::chrono::milliseconds(4);

// A live page, and what the engine knows of its loads: a load may take it into another web
// process (one that holds a page kept for going back, a closed page's among them), so its answer
// about a closed page's process counts only if asked since its last load began or committed.
struct LivePage {
    WpeWebView* page = nullptr;
    // Counts the page's load events (a load begun, committed or ended otherwise).
    uint64_t loadEvents = 0;
    // When the load under way began; none while none is.
    std::optional<std::chrono::steady_clock::time_point> loadBegan;
};

std::vector<LivePage>& livePages() {
    static std::vector<LivePage> pages;
    return pages;
}

LivePage* livePage(WpeWebView* page) {
    auto& pages = livePages();
    const auto found =
        std::find_if(pages.begin(), pages.end(), [page](const LivePage& live) { return live.page == page; });
    return found != pages.end() ? &*found : nullptr;
}

// The engine's views not let go yet, the live pages' and those the engine still holds.
int liveViews = 0;

// How long a closed page's web process has to answer a script before it counts as running one
// that never ends: many times what a process at rest takes, on a busy machine too. A closed
// page whose process was merely slow loses nothing when it is ended.
constexpr auto kClosedPageGrace = std::chrono::seconds(1);
// How long a live page's load that has not committed keeps a closed page's process from being
// ended. A load into that process cannot go on while the process runs the script, but the engine
// does not say which process a load goes to, and some loads never end (one of a sub-frame, whose
// load events the engine does not report; one waiting on a host that never answers): past this,
// the load is taken to be elsewhere and the page is asked.
std::chrono::steady_clock::duration longestLoadHold = std::chrono::seconds(10);

// How soon after a page came back in a new process the end of that one too counts as the page
// failing again rather than as another mishap: longer than a page that kills its process as it
// loads takes to do so again on a busy machine.
std::chrono::steady_clock::duration comeBackWindowLength = std::chrono::seconds(30);

// A question put to a live page about a closed page's process: whether the page answers while
// that process does not, so that the two do not share it.
struct SharingQuestion {
    WebKitWebView* webView = nullptr;
    uint64_t id = 0;
    uint64_t loadEvents = 0;  // the page's when it was asked
    bool answered = false;
};

// A closed page's web view, kept until its web process answered or was ended.
struct ClosedView {
    uint64_t id = 0;
    WebKitWebView* webView = nullptr;
    WebKitUserContentManager* contentManager = nullptr;  // dropped when the process is asked
    bool asked = false;
    bool answered = false;
    std::chrono::steady_clock::time_point deadline;
    // The last question put to each live page after the grace time.
    std::vector<SharingQuestion> livePagesAsked;
};

std::vector<ClosedView>& closedViews() {
    static std::vector<ClosedView> views;
    return views;
}

uint64_t lastClosedViewId = 0;
uint64_t lastQuestionId = 0;

ClosedView* closedView(uint64_t id) {
    auto& views = closedViews();
    const auto found =
        std::find_if(views.begin(), views.end(), [id](const ClosedView& view) { return view.id == id; });
    return found != views.end() ? &*found : nullptr;
}

SharingQuestion* questionTo(ClosedView& closed, WebKitWebView* webView) {
    auto& asked = closed.livePagesAsked;
    const auto found = std::find_if(asked.begin(), asked.end(),
                                    [webView](const SharingQuestion& question) { return question.webView == webView; });
    return found != asked.end() ? &*found : nullptr;
}

// The scripts the engine asks with carry the closed view's or the question's id (either may be
// gone by the answer).
gpointer keyOf(uint64_t id) {
    return reinterpret_cast<gpointer>(static_cast<uintptr_t>(id));
}

uint64_t idOf(gpointer key) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
}

void ask(WebKitWebView* webView, GAsyncReadyCallback answered, uint64_t id) {
    wpe().webkit_web_view_run_javascript(webView, "0", nullptr, answered, keyOf(id));
}

void finishAnswer(GObject* source, GAsyncResult* result) {
    GError* error = nullptr;
    if (WebKitJavascriptResult* js = wpe().webkit_web_view_run_javascript_finish(
            reinterpret_cast<WebKitWebView*>(source), result, &error))
        wpe().webkit_javascript_result_unref(js);
    if (error != nullptr) wpe().g_error_free(error);
}

void onClosedViewAnswered(GObject* source, GAsyncResult* result, gpointer key) {
    finishAnswer(source, result);
    if (ClosedView* closed = closedView(idOf(key))) closed->answered = true;
}

void onLivePageAnswered(GObject* source, GAsyncResult* result, gpointer key) {
    finishAnswer(source, result);
    for (ClosedView& closed : closedViews()) {
        for (SharingQuestion& question : closed.livePagesAsked) {
            if (question.id == idOf(key)) question.answered = true;
        }
    }
}

// Whether the web view was ever given anything to load: one that was not runs no script, and
// asking it would start a web process for it.
bool loadedAnything(WebKitWebView* webView) {
    return wpe().webkit_web_view_get_uri(webView) != nullptr;
}

bool loadUnderWay(const LivePage& live, std::chrono::steady_clock::time_point now) {
    return live.loadBegan && now - *live.loadBegan < longestLoadHold;
}

// Whether every live page answered, while the closed view's process had not, a question put
// since its last load event and has no load under way since: a process answers in order, so
// none of them is in that process. Notes the live pages to be asked (again), once any load of
// theirs is over. A page that never loaded anything is in no process until it loads.
bool noLivePageShares(ClosedView& closed, std::chrono::steady_clock::time_point now,
                      std::vector<std::pair<WebKitWebView*, uint64_t>>& toAsk) {
    bool none = true;
    for (const LivePage& live : livePages()) {
        WebKitWebView* webView = live.page->engineView();
        if (loadUnderWay(live, now)) {
            none = false;
            continue;
        }
        if (!loadedAnything(webView)) continue;
        SharingQuestion* question = questionTo(closed, webView);
        if (question != nullptr && question->loadEvents == live.loadEvents) {
            none = none && question->answered;
            continue;
        }
        if (question == nullptr) question = &closed.livePagesAsked.emplace_back();
        *question = SharingQuestion{webView, ++lastQuestionId, live.loadEvents, false};
        toAsk.emplace_back(webView, question->id);
        none = false;
    }
    return none;
}

// Asks the processes of newly closed views, asks the live pages about those past their grace
// time, and lets go of the views whose processes answered or may be ended. The engine's calls
// come after the bookkeeping: they may end pages, which closes more views.
bool settleClosedViews() {
    std::vector<ClosedView> toAsk, done;
    std::vector<std::pair<WebKitWebView*, uint64_t>> livePagesToAsk;
    const auto now = std::chrono::steady_clock::now();
    auto& views = closedViews();
    for (auto it = views.begin(); it != views.end();) {
        ClosedView& closed = *it;
        if (!closed.asked) {
            closed.asked = true;
            closed.answered = !loadedAnything(closed.webView);
            closed.deadline = now + kClosedPageGrace;
            toAsk.push_back(closed);
            closed.contentManager = nullptr;
            ++it;
        } else if (closed.answered || (now >= closed.deadline && noLivePageShares(closed, now, livePagesToAsk))) {
            done.push_back(std::move(closed));
            it = views.erase(it);
        } else {
            ++it;
        }
    }
    for (const ClosedView& closed : toAsk) {
        if (closed.contentManager != nullptr) wpe().g_object_unref(closed.contentManager);
        if (closed.answered) continue;
        // A load under way in another process goes with it, so the process to end is the page's own.
        wpe().webkit_web_view_stop_loading(closed.webView);
        ask(closed.webView, &onClosedViewAnswered, closed.id);
    }
    for (const auto& [webView, question] : livePagesToAsk)
        ask(webView, &onLivePageAnswered, question);
    bool ended = false;
    for (const ClosedView& closed : done) {
        if (!closed.answered) {
            Console::log("web: a closed page's web process did not answer and is ended");
            wpe().webkit_web_view_terminate_web_process(closed.webView);
            ended = true;
        }
        wpe().g_object_unref(closed.webView);
    }
    // A live page's load that was taken to be elsewhere may have been going to it.
    if (ended) {
        std::vector<WpeWebView*> loading;
        for (const LivePage& live : livePages())
            if (live.loadBegan) loading.push_back(live.page);
        for (WpeWebView* page : loading)
            if (livePage(page) != nullptr) page->loadMayBeLost();
    }
    return !toAsk.empty() || !livePagesToAsk.empty() || !done.empty();
}

// Pumps under way: a page's callback may turn the run loop, which pumps again inside.
int pumpDepth = 0;

bool pumpingNow = false;

// The run loop pumps while the engine has views, and keeps to real time while pages live.
void followTheViews() {
    static bool paced = false;
    const bool pages = !livePages().empty();
    if (pumpingNow != (pages || liveViews > 0)) {
        pumpingNow = !pumpingNow;
        RunLoop::main().setPoll(
            pumpingNow ? std::function<bool()>(&WpeEngine::pump) : std::function<bool()>(), kPumpInterval);
    }
    if (paced != pages) {
        paced = pages;
        RunLoop::main().setRealTimePacing(paced);
    }
}

}  // namespace

void WpeEngine::prepareProcess() {
    setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);
}

bool WpeEngine::start() {
    static const bool started = [] {
        if (WpeLibrary::load() == nullptr) return false;
        if (!wpe().wpe_loader_init("libWPEBackend-fdo-1.0.so.1")) {
            Console::log("web: the engine's backend (libWPEBackend-fdo-1.0.so.1) cannot be loaded");
            return false;
        }
        if (!wpe().wpe_fdo_initialize_shm()) {
            Console::log("web: the engine's shared-memory frame export cannot start");
            return false;
        }
        return true;
    }();
    return started;
}

void WpeEngine::add(WpeWebView* page) {
    LivePage live;
    live.page = page;
    livePages().push_back(live);
    followTheViews();
}

void WpeEngine::remove(WpeWebView* page) {
    auto& pages = livePages();
    pages.erase(std::remove_if(pages.begin(), pages.end(), [page](const LivePage& live) { return live.page == page; }),
                pages.end());
    // Its web view may be freed and another page's made in its place.
    for (ClosedView& closed : closedViews()) {
        auto& asked = closed.livePagesAsked;
        asked.erase(std::remove_if(asked.begin(), asked.end(),
                                   [page](const SharingQuestion& question) { return question.webView == page->engineView(); }),
                    asked.end());
    }
    followTheViews();
}

void WpeEngine::loadBegins(WpeWebView* page) {
    LivePage* live = livePage(page);
    if (live == nullptr) return;
    ++live->loadEvents;
    // A load begun while another is under way goes on from when that one began.
    const auto now = std::chrono::steady_clock::now();
    if (!loadUnderWay(*live, now)) live->loadBegan = now;
}

void WpeEngine::loadEnds(WpeWebView* page) {
    LivePage* live = livePage(page);
    if (live == nullptr) return;
    ++live->loadEvents;
    live->loadBegan.reset();
}

void WpeEngine::viewMade() {
    ++liveViews;
    followTheViews();
}

void WpeEngine::viewGone() {
    --liveViews;
    followTheViews();
}

int WpeEngine::views() {
    return liveViews;
}

bool WpeEngine::pumping() {
    return pumpingNow;
}

void WpeEngine::release(WebKitWebView* webView, WebKitUserContentManager* contentManager) {
    if (webView == nullptr) {
        // A page whose web view could not be made: nothing of it runs.
        if (contentManager != nullptr) wpe().g_object_unref(contentManager);
        return;
    }
    ClosedView closed;
    closed.id = ++lastClosedViewId;
    closed.webView = webView;
    closed.contentManager = contentManager;
    closedViews().push_back(std::move(closed));
}

bool WpeEngine::pump() {
    struct InPump {
        InPump() { ++pumpDepth; }
        ~InPump() { --pumpDepth; }
    } inPump;
    bool dispatched = false;
    // Outside every callback of the engine's: an object dropped here may go at once.
    if (pumpDepth == 1 && !closedViews().empty()) dispatched = settleClosedViews();
    for (int i = 0; i < kMostDispatchesPerPump && wpe().g_main_context_iteration(nullptr, FALSE); ++i)
        dispatched = true;
    // A copy: a page's work may end another page (a delegate destroying it).
    std::vector<WpeWebView*> pages;
    for (const LivePage& live : livePages())
        pages.push_back(live.page);
    for (WpeWebView* page : pages) {
        if (livePage(page) != nullptr) dispatched = page->afterPump() || dispatched;
    }
    return dispatched;
}

std::chrono::steady_clock::duration WpeEngine::setLongestLoadHold(std::chrono::steady_clock::duration hold) {
    return std::exchange(longestLoadHold, hold);
}

std::chrono::steady_clock::duration WpeEngine::comeBackWindow() {
    return comeBackWindowLength;
}

std::chrono::steady_clock::duration WpeEngine::setComeBackWindow(std::chrono::steady_clock::duration window) {
    return std::exchange(comeBackWindowLength, window);
}

void pumpEngine() {
    if (!livePages().empty() || liveViews > 0) WpeEngine::pump();
}

}  // namespace platform::web
