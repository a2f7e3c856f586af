/*
 * Builds the shared drawing stage in order: a GL context, then a kWidth x kHeight screen
 * framebuffer, then the engine's screen size and drawing state, then a Graphics bound to that
 * framebuffer.
 */
#include "bench/BenchScreen.h"

#include "classes/engine/api/SysDef.h"
#include "classes/engine/graphics/Graphics.h"

namespace bench {

BenchScreen::BenchScreen() {
    context = platform::GLContext::create();
    // Each early return leaves ready false, so benchmarks skip instead of drawing without a
    // target.
    if (!context) return;
    screen = platform::ScreenFramebuffer::create(kWidth, kHeight);
    if (!screen) return;
    SysDef::setScreenW(kWidth);
    SysDef::setScreenH(kHeight);
    platform::applyScreenDrawingState(kWidth, kHeight);
    g = std::make_shared<Graphics>();
    g->setIsScreen(true);
    g->setBuffer(screen->framebuffer(), screen->colorRenderbuffer(), kWidth, kHeight);
    g->bindSelfBuffer();
    ready = true;
}

}  // namespace bench
