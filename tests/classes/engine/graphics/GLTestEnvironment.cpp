/*
 * Gives the whole test program one shared OpenGL ES context and one 480 x 320 screen framebuffer,
 * and helpers that reset the screen, make a screen Graphics and read pixels back. Both objects are
 * held in file-scope pointers that are made in SetUp and dropped in TearDown. Every helper here
 * reads screenFramebuffer, so it may only run between those two calls. The pixel helpers give
 * channels as ints, turn script coordinates (y from the top) into GL rows, and near compares the
 * results channel by channel.
 */
#include "tests/classes/engine/graphics/GLTestEnvironment.h"

#include <cstdlib>
#include <sstream>

#include "classes/engine/api/SysDef.h"

namespace fixtures {
namespace {

std::unique_ptr<platform::GLContext> context;
std::unique_ptr<platform::ScreenFramebuffer> screenFramebuffer;

// Registering during static initialisation makes gtest run SetUp before the first test and
// TearDown after the last one; gtest takes ownership of the environment object.
[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new GLTestEnvironment);

}  // namespace

void GLTestEnvironment::SetUp() {
    // Hand out deleted GL names again, as the phone's GL does, so that faults that
    // depend on a reused framebuffer name show here too.
    setenv("force_gl_names_reuse", "true", 0);
    context = platform::GLContext::create();
    // A failed ASSERT returns from SetUp at this point, so the steps below are skipped.
    ASSERT_TRUE(context) << "no OpenGL ES 1.1 context";
    screenFramebuffer = platform::ScreenFramebuffer::create(kScreenW, kScreenH);
    ASSERT_TRUE(screenFramebuffer);
    SysDef::setScreenW(kScreenW);
    SysDef::setScreenH(kScreenH);
    // This must come after the framebuffer exists, because resetScreen binds it.
    resetScreen();
}

void GLTestEnvironment::TearDown() {
    // The framebuffer is dropped before the context, the reverse of the order in which they were
    // made.
    screenFramebuffer.reset();
    context.reset();
}

platform::ScreenFramebuffer& GLTestEnvironment::screen() {
    return *screenFramebuffer;
}

void resetScreen() {
    platform::oes().bindFramebuffer(GL_FRAMEBUFFER_OES, screenFramebuffer->framebuffer());
    // Scissoring is disabled only while clearing, because glClear obeys the scissor box. It is
    // then enabled again with a box that covers the whole screen.
    platform::applyScreenDrawingState(kScreenW, kScreenH);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kScreenW, kScreenH);
    // The current colour goes back to opaque white, the colour that pictures are drawn in.
    glColor4f(1, 1, 1, 1);
}

std::shared_ptr<Graphics> makeScreenGraphics() {
    auto g = std::make_shared<Graphics>();
    g->setIsScreen(true);
    g->setBuffer(screenFramebuffer->framebuffer(), screenFramebuffer->colorRenderbuffer(), kScreenW,
                 kScreenH);
    g->bindSelfBuffer();
    return g;
}

Rgba framebufferPixel(GLuint framebuffer, int x, int y) {
    auto px = platform::readFramebufferRGBA(framebuffer, x, y, 1, 1);
    // A short read gives -1 in every channel, which no read pixel can hold.
    if (px.size() < 4) return {-1, -1, -1, -1};
    return {px[0], px[1], px[2], px[3]};
}

std::vector<uint8_t> screenBytes() {
    return platform::readFramebufferRGBA(screenFramebuffer->framebuffer(), 0, 0, kScreenW, kScreenH);
}

Rgba screenPixel(int x, int y) {
    // Script y counts down from the top and GL rows count up from the bottom. For example, script
    // y 0 is GL row 319.
    return framebufferPixel(screenFramebuffer->framebuffer(), x, kScreenH - 1 - y);
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance) {
    // This stops at the first channel that is out of tolerance and reports all four channels of
    // both colours.
    for (int i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            std::ostringstream out;
            out << "got (" << actual[0] << "," << actual[1] << "," << actual[2] << "," << actual[3]
                << "), expected (" << expected[0] << "," << expected[1] << "," << expected[2] << ","
                << expected[3] << ")";
            return ::testing::AssertionFailure() << out.str();
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace fixtures
