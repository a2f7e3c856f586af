// The game view's frame around the game's own work: the status gate, the guard,
// presentation (with the frame read back for a window or screenshot) and the run loop's
// pass. Reports the heap allocations a frame makes, which should be none.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/AllocationCounter.h"
#include "classes/shell/BaseGame.h"
#include "classes/shell/BaseView.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/window/FrameCapture.h"

namespace {

void frameWith(benchmark::State& state, bool capture) {
    auto context = platform::GLContext::create();
    if (!context) {
        state.SkipWithError("no GL context");
        return;
    }
    BaseView::setCurContentScaleFactor(1.5);
    BaseView::setScreenOrientation(1);
    auto view = BaseView::create(platform::ui::Rect(0, 0, 480, 320));
    if (!view || !view->layoutSubviews()) {
        state.SkipWithError("no screen");
        return;
    }
    view->setCurGame(std::make_shared<BaseGame>());
    platform::FrameCapture frames;
    platform::ui::ScreenCompositor compositor(view);
    if (capture) {
        view->setPresentHook([&](const platform::ScreenFramebuffer& screen) {
            frames.capture(compositor.compose(screen, 1.5));
        });
    }
    view->run();  // the engine start and the first capture's buffer
    const long before = bench::allocationCount();
    for (auto _ : state)
        view->run();
    state.counters["allocations/frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
    view->setPresentHook({});
    BaseView::resetClassState();
    view.reset();
}

void BM_Frame(benchmark::State& state) {
    frameWith(state, false);
}
void BM_FrameReadBack(benchmark::State& state) {
    frameWith(state, true);
}

BENCHMARK(BM_Frame);
BENCHMARK(BM_FrameReadBack);

}  // namespace
