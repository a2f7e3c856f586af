// The GL context, an offscreen screen and its drawing target, made once for a benchmark run.
#pragma once

#include <memory>

#include "platform/gl/GLContext.h"
#include "platform/gl/ScreenFramebuffer.h"

class Graphics;

namespace bench {

struct BenchScreen {
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 640;

    std::unique_ptr<platform::GLContext> context;
    std::unique_ptr<platform::ScreenFramebuffer> screen;
    std::shared_ptr<Graphics> g;
    // False when there is no GL context or screen here; the benchmark then skips.
    bool ready = false;

    BenchScreen();
};

}  // namespace bench
