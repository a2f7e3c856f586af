#include "platform/web/WpeEngine.h"

#include <algorithm>
#include <chrono>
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
    auto& pages = livePages();
    pages.push_back(page);
    if (pages.size() == 1) {
        RunLoop::main().setPoll(&WpeEngine::pump, kPumpInterval);
        RunLoop::main().setRealTimePacing(true);
    }
}

void WpeEngine::remove(WpeWebView* page) {
    auto& pages = livePages();
    pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
    if (pages.empty()) {
        RunLoop::main().setPoll({});
        RunLoop::main().setRealTimePacing(false);
    }
}

bool WpeEngine::pump() {
    bool dispatched = false;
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
    if (!livePages().empty()) WpeEngine::pump();
}

}  // namespace platform::web
