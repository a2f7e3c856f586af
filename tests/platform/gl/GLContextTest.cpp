/*
 * Tests the process-wide OpenGL ES 1.1 context and what is built on it, against one context
 * created per suite on the test thread, which becomes its owner thread. Every test runs on that
 * shared context and its GL state, so a test that changes a binding it does not own puts it back.
 * The checks cover the context itself and its single-instance rule, ScreenFramebuffer creation,
 * readback row order and presenting, and the release queue that holds GL objects freed off the
 * owner thread until the owner drains it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/foundation/Console.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLReleaseQueue.h"
#include "platform/gl/ScreenFramebuffer.h"

namespace {

using platform::GLContext;
using platform::ScreenFramebuffer;

class GLContextTest : public ::testing::Test {
  protected:
    // The context is created once, on the thread that runs the tests; the owner-thread and
    // release-queue tests depend on that thread being the owner.
    static void SetUpTestSuite() { context = GLContext::create(); }
    static void TearDownTestSuite() { context.reset(); }
    // Without a context, each test fails here with the reason instead of issuing GL calls.
    void SetUp() override { ASSERT_TRUE(context) << "no OpenGL ES 1.1 context on this machine"; }

    static std::unique_ptr<GLContext> context;
};
std::unique_ptr<GLContext> GLContextTest::context;

TEST_F(GLContextTest, IsAnEs11ContextWithFramebufferObjects) {
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // rfind at position 0 is a prefix test: it returns 0 only when the version string starts with
    // "OpenGL ES-CM 1.1".
    EXPECT_EQ(version.rfind("OpenGL ES-CM 1.1", 0), 0u) << version;
    EXPECT_TRUE(platform::oes().complete());
    EXPECT_EQ(GLContext::current(), context.get());
    EXPECT_TRUE(GLContext::onOwnerThread());
    // The flag starts true, so a thread that never assigned it would also make the check fail.
    bool otherThreadOwns = true;
    std::thread([&] { otherThreadOwns = GLContext::onOwnerThread(); }).join();
    EXPECT_FALSE(otherThreadOwns);
}

TEST_F(GLContextTest, OnlyOneContextPerProcess) {
    // The refusal must be logged; the capture collects console output while it is in scope.
    platform::ConsoleCapture capture;
    EXPECT_FALSE(GLContext::create());
    EXPECT_TRUE(capture.contains("already exists"));
    EXPECT_EQ(GLContext::current(), context.get());
}

TEST_F(GLContextTest, ScreenIsACompleteFramebufferWithColourAndDepth) {
    auto screen = ScreenFramebuffer::create(64, 32);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width(), 64);
    EXPECT_EQ(screen->height(), 32);
    EXPECT_NE(screen->colorRenderbuffer(), 0u);
    EXPECT_NE(screen->depthRenderbuffer(), 0u);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    // create leaves its new framebuffer bound.
    EXPECT_EQ(static_cast<GLuint>(bound), screen->framebuffer());
    EXPECT_EQ(platform::oes().checkFramebufferStatus(GL_FRAMEBUFFER_OES),
              GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
}

TEST_F(GLContextTest, ScreenSizesOutOfRangeAreRefused) {
    // Zero width, negative height and a width of 1 << 20 (1048576) must each be refused with a
    // logged message.
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {1 << 20, 10}}) {
        platform::ConsoleCapture capture;
        EXPECT_FALSE(ScreenFramebuffer::create(w, h)) << w << "x" << h;
        EXPECT_TRUE(capture.contains("refused"));
    }
}

TEST_F(GLContextTest, ReadbackGivesRowsTopFirstOrAsStored) {
    auto screen = ScreenFramebuffer::create(4, 4);
    ASSERT_TRUE(screen);
    // Scissoring is off for the first clear, so black covers the whole 4x4 surface before the
    // one-row red clear.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Paint the bottom row (GL y 0) red.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 4, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // readRGBA gives rows top first. 4 by 4 pixels of 4 bytes is 64, byte 0 lies in the black top
    // row, and byte 48 starts the last row, which is GL's bottom row.
    auto top = screen->readRGBA();
    ASSERT_EQ(top.size(), 64u);
    EXPECT_EQ(top[0], 0);         // top row black
    EXPECT_EQ(top[3 * 16], 255);  // last row red
    // Asking for bottom-first order returns rows as GL stores them, so byte 0 is in the red row.
    auto stored =
        platform::readFramebufferRGBA(screen->framebuffer(), 0, 0, 4, 4, platform::RowOrder::bottomFirst);
    EXPECT_EQ(stored[0], 255);
    // A zero-width rectangle reads nothing.
    EXPECT_TRUE(platform::readFramebufferRGBA(screen->framebuffer(), 0, 0, 0, 4).empty());
}

TEST_F(GLContextTest, PresentHandsTheScreenToTheHook) {
    auto screen = ScreenFramebuffer::create(8, 8);
    ASSERT_TRUE(screen);
    int presented = 0;
    // The hook runs once for each present call and can read the screen from inside the call.
    screen->setPresentHook([&](const ScreenFramebuffer& s) {
        ++presented;
        EXPECT_EQ(s.readRGBA().size(), 8u * 8u * 4u);
    });
    screen->present();
    screen->present();
    EXPECT_EQ(presented, 2);
}

TEST_F(GLContextTest, ObjectsReleasedOnAnotherThreadWaitForTheOwner) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Binding once turns the generated name into a texture object, so glIsTexture is true before
    // the release.
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(glIsTexture(texture));

    // Released from a non-owner thread, the texture is queued instead of deleted.
    std::thread([&] { platform::releaseGLObject(platform::GLObjectKind::texture, texture); }).join();
    EXPECT_EQ(platform::pendingGLReleases(), 1u);
    EXPECT_TRUE(glIsTexture(texture)) << "deleted off the owner thread";

    // The 99 start makes an assignment that never happened show up as a failure.
    size_t drainedElsewhere = 99;
    std::thread([&] { drainedElsewhere = platform::drainGLReleases(); }).join();
    EXPECT_EQ(drainedElsewhere, 0u) << "only the owner thread may drain";

    // The owner thread's drain deletes the one queued texture and reports it.
    EXPECT_EQ(platform::drainGLReleases(), 1u);
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(platform::pendingGLReleases(), 0u);
}

// On the owner thread the release deletes at once. Deleting the bound framebuffer resets the
// binding to 0, and the earlier binding is restored for later tests.
TEST_F(GLContextTest, ObjectsReleasedOnTheOwnerThreadGoAtOnce) {
    GLuint framebuffer = 0;
    platform::oes().genFramebuffers(1, &framebuffer);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    platform::oes().bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    platform::releaseGLObject(platform::GLObjectKind::framebuffer, framebuffer);
    EXPECT_EQ(platform::pendingGLReleases(), 0u);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0) << "deleting the bound framebuffer unbinds it";
    platform::oes().bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
}

}  // namespace
