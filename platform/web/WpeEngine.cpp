#include "platform/web/WpeEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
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

std::vector<WpeWebView*>& livePages() {
    static std::vector<WpeWebView*> pages;
    return pages;
}

// The engine's views not let go yet, the live pages' and those the engine still holds.
int liveViews = 0;

// How long a closed page's web process has to answer a script before it counts as running one
// that never ends: many times what a process at rest takes, on a busy machine too. A closed
// page whose process was merely slow loses nothing when it is ended.
constexpr auto kClosedPageGrace = std::chrono::seconds(1);

// A closed page's web view, kept until its web process answered or was ended.
struct ClosedView {
    uint64_t id = 0;
    WebKitWebView* webView = nullptr;
    WebKitUserContentManager* contentManager = nullptr;  // dropped when the process is asked
    bool asked = false;
    bool answered = false;
    std::chrono::steady_clock::time_point deadline;
    // The live pages' web views asked after the grace time, and those that answered while
    // this process still had not.
    std::vector<WebKitWebView*> livePagesAsked;
    std::vector<WebKitWebView*> livePagesAnswered;
};

std::vector<ClosedView>& closedViews() {
    static std::vector<ClosedView> views;
    return views;
}

uint64_t lastClosedViewId = 0;

ClosedView* closedView(uint64_t id) {
    auto& views = closedViews();
    const auto found =
        std::find_if(views.begin(), views.end(), [id](const ClosedView& view) { return view.id == id; });
    return found != views.end() ? &*found : nullptr;
}

bool contains(const std::vector<WebKitWebView*>& views, WebKitWebView* webView) {
    return std::find(views.begin(), views.end(), webView) != views.end();
}

void erase(std::vector<WebKitWebView*>& views, WebKitWebView* webView) {
    views.erase(std::remove(views.begin(), views.end(), webView), views.end());
}

// The scripts the engine asks with carry the closed view's id (it may be gone by the answer).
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
    ClosedView* closed = closedView(idOf(key));
    auto* webView = reinterpret_cast<WebKitWebView*>(source);
    if (closed != nullptr && !closed->answered && contains(closed->livePagesAsked, webView))
        closed->livePagesAnswered.push_back(webView);
}

// Whether the web view was ever given anything to load: one that was not runs no script, and
// asking it would start a web process for it.
bool loadedAnything(WebKitWebView* webView) {
    return wpe().webkit_web_view_get_uri(webView) != nullptr;
}

// Whether every live page answered while the closed view's process had not.
bool noLivePageShares(const ClosedView& closed) {
    return std::all_of(livePages().begin(), livePages().end(), [&](WpeWebView* page) {
        return contains(closed.livePagesAnswered, page->engineView());
    });
}

// Notes the live pages not asked yet about the closed view's process, to be asked.
void askLivePages(ClosedView& closed, std::vector<std::pair<WebKitWebView*, uint64_t>>& toAsk) {
    for (WpeWebView* page : livePages()) {
        WebKitWebView* webView = page->engineView();
        if (contains(closed.livePagesAsked, webView)) continue;
        closed.livePagesAsked.push_back(webView);
        if (loadedAnything(webView)) {
            toAsk.emplace_back(webView, closed.id);
        } else {
            closed.livePagesAnswered.push_back(webView);
        }
    }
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
        } else if (closed.answered || (now >= closed.deadline && noLivePageShares(closed))) {
            done.push_back(std::move(closed));
            it = views.erase(it);
        } else {
            if (now >= closed.deadline) askLivePages(closed, livePagesToAsk);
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
    for (const auto& [webView, id] : livePagesToAsk)
        ask(webView, &onLivePageAnswered, id);
    for (const ClosedView& closed : done) {
        if (!closed.answered) {
            Console::log("web: a closed page's web process did not answer and is ended");
            wpe().webkit_web_view_terminate_web_process(closed.webView);
        }
        wpe().g_object_unref(closed.webView);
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

bool WpeEngine::start() {
    static const bool started = [] {
        // Nothing here uses the desktop's accessibility bus. An empty address keeps the engine
        // from looking for one as it starts a web process (which, on a desktop without one,
        // said "Could not determine the accessibility bus address" on every run) and its web
        // processes from connecting; an address the user set is kept.
        setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);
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
    livePages().push_back(page);
    followTheViews();
}

void WpeEngine::remove(WpeWebView* page) {
    auto& pages = livePages();
    pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
    // Its web view may be freed and another page's made in its place.
    for (ClosedView& closed : closedViews()) {
        erase(closed.livePagesAsked, page->engineView());
        erase(closed.livePagesAnswered, page->engineView());
    }
    followTheViews();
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
    const std::vector<WpeWebView*> pages = livePages();
    for (WpeWebView* page : pages) {
        if (std::find(livePages().begin(), livePages().end(), page) != livePages().end())
            dispatched = page->afterPump() || dispatched;
    }
    return dispatched;
}

void pumpEngine() {
    if (!livePages().empty() || liveViews > 0) WpeEngine::pump();
}

}  // namespace platform::web
