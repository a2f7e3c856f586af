// A web page over the game: the time from making an engine page to its first frame in the
// page's view (the engine's processes start with the first page), and the cost of composing
// a frame of the screen with a page over the game, with the page unchanged and with a new
// page frame to upload every time.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

namespace {

const char* const kPage =
    "<html><body style='margin:0; background:rgb(255,0,0)'><h1>page</h1><p>words on the page</p></body></html>";

// Turns the main run loop (the engine pumped in every pass) until the page's view has a
// frame whose middle is the page's red, or ten seconds passed.
bool waitForPageFrame(platform::ui::BitmapView& view) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        platform::RunLoop::main().runOnce(platform::RunLoop::Wait::none);
        const int w = view.pixelWidth(), h = view.pixelHeight();
        if (w > 0 && h > 0) {
            const uint8_t* middle = &view.pixels()[(static_cast<size_t>(h / 2) * static_cast<size_t>(w) +
                                                    static_cast<size_t>(w / 2)) * 4];
            if (middle[2] == 255 && middle[1] == 0 && middle[0] == 0) return true;
        }
    }
    return false;
}

std::unique_ptr<platform::web::WebView> pageShowing(const char* html) {
    auto page = platform::web::makeEngineWebView({});
    if (!page) return nullptr;
    page->view()->setFrame(platform::ui::Rect(0, 0, 480, 320));
    page->loadHTML(html, "");
    auto* view = dynamic_cast<platform::ui::BitmapView*>(page->view().get());
    if (view == nullptr || !waitForPageFrame(*view)) return nullptr;
    return page;
}

void BM_TimeToFirstPageFrame(benchmark::State& state) {
    for (auto _ : state) {
        if (!pageShowing(kPage)) {
            state.SkipWithError("the page showed no frame");
            return;
        }
    }
}

void composedFrame(benchmark::State& state, bool pageChanges) {
    auto context = platform::GLContext::create();
    if (!context) {
        state.SkipWithError("no GL context");
        return;
    }
    auto screen = platform::ScreenFramebuffer::create(720, 480);
    if (screen) platform::applyScreenDrawingState(720, 480);
    auto page = pageShowing(kPage);
    if (!screen || !page) {
        state.SkipWithError("no screen or no page");
        return;
    }
    auto window = std::make_shared<platform::ui::Window>(platform::ui::Rect(0, 0, 480, 320));
    auto game = std::make_shared<platform::ui::View>();
    window->setRootView(game);
    window->addSubview(page->view());
    window->makeKeyAndVisible();
    platform::ui::ScreenCompositor compositor(game);
    auto* view = dynamic_cast<platform::ui::BitmapView*>(page->view().get());
    const std::vector<uint8_t> frame = view->pixels();
    const int w = view->pixelWidth(), h = view->pixelHeight();
    for (auto _ : state) {
        // A new frame from the engine: copied into the view, then uploaded by the compositor.
        if (pageChanges) view->setPixels(frame.data(), w, h, static_cast<size_t>(w) * 4);
        compositor.compose(*screen, 1.5);
        glFinish();
    }
    page->view()->removeFromSuperview();
    window->setHidden(true);
}

void BM_ComposedFrameWithPage(benchmark::State& state) {
    composedFrame(state, false);
}
void BM_ComposedFrameWithChangingPage(benchmark::State& state) {
    composedFrame(state, true);
}

BENCHMARK(BM_TimeToFirstPageFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ComposedFrameWithPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposedFrameWithChangingPage)->Unit(benchmark::kMicrosecond);

}  // namespace
