#include "platform/web/WpeEngine.h"

#include <algorithm>
#include <chrono>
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

// References of closed pages to the engine's objects, dropped on the next pump.
std::vector<void*>& released() {
    static std::vector<void*> objects;
    return objects;
}

// Pumps under way: a page's callback may turn the run loop, which pumps again inside.
int pumpDepth = 0;

// The run loop pumps while the engine has views, and keeps to real time while pages live.
void followTheViews() {
    static bool pumping = false;
    static bool paced = false;
    const bool pages = !livePages().empty();
    if (pumping != (pages || liveViews > 0)) {
        pumping = !pumping;
        RunLoop::main().setPoll(pumping ? std::function<bool()>(&WpeEngine::pump) : std::function<bool()>(),
                                kPumpInterval);
    }
    if (paced != pages) {
        paced = pages;
        RunLoop::main().setRealTimePacing(paced);
    }
}

}  // namespace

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
    livePages().push_back(page);
    followTheViews();
}

void WpeEngine::remove(WpeWebView* page) {
    auto& pages = livePages();
    pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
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

void WpeEngine::release(void* object) {
    released().push_back(object);
}

bool WpeEngine::pump() {
    struct InPump {
        InPump() { ++pumpDepth; }
        ~InPump() { --pumpDepth; }
    } inPump;
    bool dispatched = false;
    if (pumpDepth == 1 && !released().empty()) {
        // Outside every callback of the engine's: an object dropped here may go at once.
        const std::vector<void*> objects = std::exchange(released(), {});
        for (void* object : objects)
            wpe().g_object_unref(object);
        dispatched = true;
    }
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
