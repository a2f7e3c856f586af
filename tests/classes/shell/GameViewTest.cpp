// The game view: layout and screen size, the frame and its guard, the frame timer, the
// first-frame start and touches arriving through the UI layer.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "ShellTestSupport.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptError.h"
#include "classes/shell/BaseView.h"
#include "classes/shell/ViewStatus.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace shelltest {
namespace {

using platform::ui::Application;
using platform::ui::Rect;
using platform::ui::TouchPhase;

class GameViewTest : public ShellTest {
  protected:
    // A laid-out view on a phone screen in landscape at scale 1.5 (720 x 480 pixels).
    std::shared_ptr<BaseView> makeView(double scale = 1.5) {
        BaseView::setCurContentScaleFactor(scale);
        BaseView::setScreenOrientation(1);
        auto view = BaseView::create(Rect(0, 0, 480, 320));
        if (!view || !view->layoutSubviews()) return nullptr;
        game = std::make_shared<RecordingGame>();
        view->setCurGame(game);
        view->setPresentHook([this](const platform::ScreenFramebuffer&) { ++presented; });
        return view;
    }

    std::shared_ptr<RecordingGame> game;
    int presented = 0;
};

TEST_F(GameViewTest, LayoutSizesTheScreenFromBoundsScaleAndOrientation) {
    SHELL_REQUIRE_GL();
    struct Case {
        double scale;
        int orientation;
        double w, h;
        int pixelsW, pixelsH;
    };
    const std::vector<Case> cases = {
        {1.5, 1, 320, 480, 720, 480},      // landscape phone
        {2.0, 0, 320, 480, 640, 960},      // upright
        {1.0, 1, 768, 1024, 1024, 768},    // landscape pad
        {1.5, 1, 320.9, 480.7, 720, 480},  // sides cut to whole points first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.orientation << " " << c.w << "x" << c.h);
        Application::shared().setScreen({c.w, c.h}, 2);
        BaseView::setCurContentScaleFactor(c.scale);
        BaseView::setScreenOrientation(c.orientation);
        auto view = BaseView::create(Rect(0, 0, c.w, c.h));
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->layoutSubviews());
        EXPECT_EQ(SysDef::getScreenW(), c.pixelsW);
        EXPECT_EQ(SysDef::getScreenH(), c.pixelsH);
        EXPECT_EQ(view->screen()->width(), c.pixelsW);
        EXPECT_EQ(view->screen()->height(), c.pixelsH);
        ASSERT_NE(view->getCurGraphics(), nullptr);
        EXPECT_TRUE(view->getCurGraphics()->isScreen());
        EXPECT_EQ(view->getCurGraphics()->getFrameWidth(), c.pixelsW);
    }
}

TEST_F(GameViewTest, AFrameRunsDrawsPresentsAndEndsTheClearState) {
    SHELL_REQUIRE_GL();
    auto view = makeView();
    ASSERT_TRUE(view);
    game->onDraw = [&] {
        Graphics* g = view->getCurGraphics();
        g->setColor(0x00FF0000);
        g->fillRect(0, 0, 10, 10);
    };
    std::vector<uint8_t> shown;
    view->setPresentHook([&](const platform::ScreenFramebuffer& screen) { shown = screen.readRGBA(); });
    BaseView::clearState();
    view->run();
    EXPECT_EQ(game->runs, 1);
    EXPECT_EQ(game->draws, 1);
    EXPECT_FALSE(BaseView::isClearState());
    EXPECT_TRUE(BaseView::isEngineStarted());
    ASSERT_EQ(shown.size(), 720u * 480u * 4u);
    EXPECT_EQ(shown[0], 255);  // the red square at the top-left corner
    EXPECT_EQ(shown[1], 0);
    const size_t outside = (20u * 720u + 20u) * 4u;
    EXPECT_EQ(shown[outside], 0);  // the rest cleared black
}

TEST_F(GameViewTest, FramesRunOnlyWhileActiveOrResigning) {
    SHELL_REQUIRE_GL();
    auto view = makeView();
    ASSERT_TRUE(view);
    const std::vector<std::pair<int, bool>> cases = {
        {kViewStatusActive, true},
        {kViewStatusEnteringForeground, false},
        {kViewStatusBackground, false},
        {kViewStatusResigningActive, true},
    };
    for (const auto& [status, runs] : cases) {
        SCOPED_TRACE(status);
        BaseView::setViewStatus(status);
        const int before = game->runs;
        view->run();
        EXPECT_EQ(game->runs - before, runs ? 1 : 0);
        EXPECT_EQ(game->draws, game->runs);
    }
}

TEST_F(GameViewTest, TheTimerKeepsFiringInTheBackgroundWithoutReachingTheGame) {
    SHELL_REQUIRE_GL();
    auto view = makeView();
    ASSERT_TRUE(view);
    view->startAnimation();
    platform::RunLoop::main().runFor(platform::fromSeconds(0.1));
    const int activeRuns = game->runs;
    EXPECT_GE(activeRuns, 5);
    BaseView::setViewStatus(kViewStatusBackground);
    platform::RunLoop::main().runFor(platform::fromSeconds(0.5));
    EXPECT_EQ(game->runs, activeRuns);
    EXPECT_TRUE(view->isAnimating());
    BaseView::setViewStatus(kViewStatusActive);
    platform::RunLoop::main().runFor(platform::fromSeconds(0.1));
    EXPECT_GT(game->runs, activeRuns);
}

TEST_F(GameViewTest, AScriptErrorAbandonsTheFrameAndTheNextOneRuns) {
    SHELL_REQUIRE_GL();
    auto view = makeView();
    ASSERT_TRUE(view);
    platform::ConsoleCapture console;
    bool fail = true;
    game->onDraw = [&] {
        if (!fail) return;
        // Leftovers on the stack, as a failing script call leaves them.
        PageRunner::pushInt(1);
        PageRunner::pushInt(2);
        throw ScriptError("SubString: out of range");
    };
    BaseView::clearState();
    view->run();
    EXPECT_TRUE(console.contains("error: SubString: out of range"));
    EXPECT_EQ(presented, 0);                  // nothing presented
    EXPECT_TRUE(BaseView::isClearState());    // the clear state stays
    EXPECT_EQ(PageRunner::stack().top(), 0);  // the stack is emptied

    fail = false;
    view->run();
    EXPECT_EQ(presented, 1);
    EXPECT_FALSE(BaseView::isClearState());
    EXPECT_EQ(game->runs, 2);
}

// Memory that runs out is no script error: it leaves the frame and the run loop turning the
// frames (the program then ends with status 1); the view takes frames again afterwards.
TEST_F(GameViewTest, RunningOutOfMemoryInAFrameLeavesTheFrameLoop) {
    SHELL_REQUIRE_GL();
    auto view = makeView();
    ASSERT_TRUE(view);
    platform::ConsoleCapture console;
    bool fail = true;
    game->onRun = [&] {
        if (fail) throw std::bad_alloc();
    };
    view->startAnimation();
    EXPECT_THROW(platform::RunLoop::main().runFor(platform::fromSeconds(0.5)), std::bad_alloc);
    EXPECT_FALSE(console.contains("error: std::bad_alloc"));
    EXPECT_EQ(presented, 0);
    fail = false;
    view->run();
    EXPECT_EQ(presented, 1) << "a later frame is not taken for one still running";
    view->stopAnimation();
}

TEST_F(GameViewTest, ANestedRunLoopPassNeverStartsAnotherFrame) {
    SHELL_REQUIRE_GL();
    auto view = makeView();
    ASSERT_TRUE(view);
    int depth = 0, deepest = 0;
    game->onRun = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        // A script call waiting on the run loop for longer than a frame.
        if (game->runs == 1) platform::RunLoop::main().runFor(platform::fromSeconds(0.2));
        --depth;
    };
    view->startAnimation();
    platform::RunLoop::main().runFor(platform::fromSeconds(0.5));
    EXPECT_EQ(deepest, 1);
    EXPECT_GT(game->runs, 3);
    // Calling the frame from inside a frame does nothing either.
    int inner = 0;
    game->onRun = [&] {
        view->run();
        ++inner;
    };
    const int before = game->runs;
    view->run();
    EXPECT_EQ(game->runs, before + 1);
    EXPECT_EQ(inner, 1);
}

// A view whose engine start fails the first time it is tried.
class FailingStartView : public BaseView {
  public:
    using BaseView::BaseView;
    int starts = 0;

  protected:
    void startEngine() override {
        ++starts;
        BaseView::startEngine();
        throw ScriptError("start failed");
    }
};

TEST_F(GameViewTest, TheEngineStartsOnceEvenWhenTheStartFails) {
    SHELL_REQUIRE_GL();
    BaseView::setCurContentScaleFactor(1);
    auto view = std::make_shared<FailingStartView>(Rect(0, 0, 480, 320));
    ASSERT_TRUE(view->layoutSubviews());
    game = std::make_shared<RecordingGame>();
    view->setCurGame(game);
    platform::ConsoleCapture console;
    view->run();
    view->run();
    view->run();
    EXPECT_EQ(view->starts, 1);
    EXPECT_EQ(game->runs, 2);  // the failing frame is abandoned, the later ones run
    EXPECT_NE(view->getCurFont(), nullptr);
    EXPECT_NE(SysDef::getFont(), nullptr);
}

TEST_F(GameViewTest, TouchesReachTheTouchStateInPixels) {
    SHELL_REQUIRE_GL();
    auto view = makeView(2.0);
    ASSERT_TRUE(view);
    auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, 480, 320));
    window->setRootView(view);
    window->makeKeyAndVisible();
    Application& app = Application::shared();

    ASSERT_TRUE(app.inject(TouchPhase::Began, {100.7, 50.2}, 1));
    EXPECT_EQ(BaseView::getCurPointX(), 201);
    EXPECT_EQ(BaseView::getCurPointY(), 100);
    EXPECT_TRUE(BaseView::isPointAction(1, 200, 100, 1, 0));
    // A second finger is not followed.
    app.inject(TouchPhase::Began, {10, 10}, 2);
    app.inject(TouchPhase::Ended, {10, 10}, 2);
    EXPECT_EQ(BaseView::getCurPointX(), 201);
    EXPECT_EQ(BaseView::getPointReleasePosX(), -1);

    app.inject(TouchPhase::Moved, {110, 60}, 1);
    EXPECT_EQ(BaseView::getCurPointX(), 220);
    EXPECT_EQ(BaseView::touchState().actionFlags, 9);
    app.inject(TouchPhase::Ended, {110, 60}, 1);
    EXPECT_EQ(BaseView::getPointReleasePosX(), 220);
    EXPECT_EQ(BaseView::getPointReleasePosY(), 120);
    EXPECT_EQ(BaseView::getTempPointStartPosX(), 201);
    EXPECT_EQ(BaseView::touchState().actionFlags, 0);

    // A touch the system cancels does not stay pressed; the next touch is followed.
    app.inject(TouchPhase::Began, {30, 30}, 3);
    app.inject(TouchPhase::Began, {30, 30}, 3);  // the same finger again: the first is cancelled
    EXPECT_EQ(BaseView::touchState().actionFlags, 1);
    app.inject(TouchPhase::Ended, {30, 30}, 3);
    EXPECT_EQ(BaseView::touchState().actionFlags, 0);
    window->setRootView(nullptr);
    window->setHidden(true);
}

TEST_F(GameViewTest, OnlyTheFirstViewIsKept) {
    SHELL_REQUIRE_GL();
    auto first = BaseView::create(Rect(0, 0, 10, 10));
    auto second = BaseView::create(Rect(0, 0, 10, 10));
    BaseView::setInstance(first);
    BaseView::setInstance(second);
    EXPECT_EQ(BaseView::getInstance(), first.get());
}

}  // namespace
}  // namespace shelltest
