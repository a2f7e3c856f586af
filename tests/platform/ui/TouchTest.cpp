/*
 * Checks how the shared Application routes injected screen touches. A touch goes to the top-most
 * visible window with interaction enabled whose frame holds the point, then to the touched view,
 * or up to a superview when the tests expect that. Each finger id stays bound to the view it began
 * in until it ends or is cancelled, and each location is reported in that view's own coordinates.
 * The TouchDelivery fixture builds a landscape game window and an optional higher-level button
 * window, whose RecordingViews append to one shared log that each test compares with what it
 * expects. ShownScreen checks how windows laid out in device coordinates map onto a turned screen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace platform::ui {
namespace {

constexpr double kPi = std::numbers::pi;

// One logged delivery: which RecordingView got the touch, its phase and finger id, and where it
// fell in that view's coordinates.
struct Received {
    std::string view;
    TouchPhase phase;
    int id;
    Point location;  // in the receiving view

    // Defaulted equality lets a whole log be compared with an expected vector in one EXPECT_EQ.
    friend bool operator==(const Received&, const Received&) = default;
};

// Lets gtest print the entries of a log that fails to match, with the phase shown as its integer
// value.
std::ostream& operator<<(std::ostream& out, const Received& r) {
    return out << r.view << " phase " << static_cast<int>(r.phase) << " id " << r.id << " at " << r.location;
}

// A view that writes down every touch it is handed.
class RecordingView : public View {
  public:
    // The log is borrowed, not owned, so the vector must stay alive as long as the view can
    // receive touches.
    RecordingView(std::string name, Rect frame, std::vector<Received>* log)
        : View(frame), name_(std::move(name)), log_(log) {}

    void touchesBegan(const Touch& t) override { record(t); }
    void touchesMoved(const Touch& t) override { record(t); }
    void touchesEnded(const Touch& t) override { record(t); }
    void touchesCancelled(const Touch& t) override { record(t); }

  private:
    void record(const Touch& t) {
        // Every touch handed to a view must name the same window that the view is in.
        EXPECT_EQ(t.view->window(), t.window);
        // The location is converted into this view's coordinates, so views that are nested or
        // inside a rotated window log local points.
        log_->push_back({name_, t.phase, t.id, t.locationInView(this)});
    }

    std::string name_;
    std::vector<Received>* log_;
};

class TouchDelivery : public testing::UiTest {
  protected:
    // The game's window, turned to landscape (its bounds 480 x 320), filled by the game view.
    void SetUp() override {
        UiTest::SetUp();
        gameWindow = std::make_shared<Window>();
        // A quarter-turn shows the portrait 320 x 480 screen that UiTest sets as a landscape
        // window; the tests below rely on it mapping screen (x, y) to game-view (y, 320 - x).
        gameWindow->setTransform(AffineTransform::rotation(kPi / 2));
        gameWindow->setFrame(app().screenBounds());
        gameView = std::make_shared<RecordingView>("game", Rect(0, 0, 1, 1), &log);
        gameWindow->setRootView(gameView);
        gameWindow->makeKeyAndVisible();
    }

    // UiTest::TearDown checks that no window and no key window remain, so the fixture drops its
    // windows and views before calling it.
    void TearDown() override {
        floatWindow.reset();
        gameView.reset();
        gameWindow.reset();
        UiTest::TearDown();
    }

    // A small button window above the game, as the floating button's is.
    void addFloatingButton() {
        // The button window is not rotated, so screen points map to button coordinates by
        // subtracting the button's (5, 5) origin.
        floatWindow = std::make_shared<Window>(Rect(0, 0, 60, 60));
        // Two levels above normal puts this window above the game window for hit-testing.
        floatWindow->setWindowLevel(kWindowLevelNormal + 2);
        floatButton = std::make_shared<RecordingView>("button", Rect(5, 5, 50, 50), &log);
        floatWindow->addSubview(floatButton);
        floatWindow->setHidden(false);
    }

    std::vector<Received> log;
    std::shared_ptr<Window> gameWindow;
    std::shared_ptr<RecordingView> gameView;
    std::shared_ptr<Window> floatWindow;
    std::shared_ptr<RecordingView> floatButton;
};

TEST_F(TouchDelivery, ATouchFollowsTheViewItBeganInWithLocalPositions) {
    // Screen (320, 0) is the landscape game view's top-left corner.
    EXPECT_TRUE(app().inject(TouchPhase::Began, {310, 10}, 1));
    // Screen (310, 10) maps to game (10, 10) and (300, 30) maps to (30, 20): x comes from the
    // screen's y, and y is 320 minus the screen's x.
    EXPECT_TRUE(app().inject(TouchPhase::Moved, {300, 30}, 1));
    EXPECT_TRUE(app().inject(TouchPhase::Ended, {300, 30}, 1));
    const std::vector<Received> expected = {
        {"game", TouchPhase::Began, 1, {10, 10}},
        {"game", TouchPhase::Moved, 1, {30, 20}},
        {"game", TouchPhase::Ended, 1, {30, 20}},
    };
    EXPECT_EQ(log, expected);
    // The ended finger no longer counts as down.
    EXPECT_EQ(app().touchesDown(), 0u);
}

TEST_F(TouchDelivery, GoesToTheTopMostVisibleWindowThatAnswers) {
    addFloatingButton();
    struct Case {
        const char* name;
        Point p;
        const char* view;
    };
    // (30, 30) lies inside the button at (5, 5, 50, 50), (2, 2) lies inside the 60 x 60 window but
    // outside the button, and (100, 100) lies outside the button window, so it falls to the game.
    const Case cases[] = {
        {"on the button", {30, 30}, "button"},
        {"in the button window's margin", {2, 2}, nullptr},  // the window itself takes it
        {"beside the button window", {100, 100}, "game"},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_TRUE(app().inject(TouchPhase::Began, c.p, 7)) << c.name;
        // The Ended is sent in every case so no touch is left down for TearDown's check.
        app().inject(TouchPhase::Ended, c.p, 7);
        // A null view marks the case where the window itself answers; it is no RecordingView, so
        // nothing is logged even though inject returned true.
        if (c.view == nullptr) {
            EXPECT_TRUE(log.empty()) << c.name;
        } else {
            ASSERT_EQ(log.size(), 2u) << c.name;
            EXPECT_EQ(log[0].view, c.view) << c.name;
        }
    }

    // A hidden or inert window lets touches through to the game.
    floatWindow->setHidden(true);
    log.clear();
    app().inject(TouchPhase::Began, {30, 30}, 1);
    // Cancelled, like Ended, takes finger 1 off the tracked set before the next case reuses that
    // id.
    app().inject(TouchPhase::Cancelled, {30, 30}, 1);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].view, "game");
    floatWindow->setHidden(false);
    // With interaction off, the window is skipped even though it is visible, so the same point
    // reaches the game again.
    floatWindow->setUserInteractionEnabled(false);
    log.clear();
    app().inject(TouchPhase::Began, {30, 30}, 1);
    app().inject(TouchPhase::Ended, {30, 30}, 1);
    EXPECT_EQ(log[0].view, "game");

    // A visible clear window over everything takes every touch in its frame.
    auto cover = std::make_shared<Window>();
    // Level normal + 4 is above the button window's normal + 2, so this window is hit first.
    cover->setWindowLevel(kWindowLevelNormal + 4);
    cover->setHidden(false);
    log.clear();
    EXPECT_TRUE(app().inject(TouchPhase::Began, {100, 100}, 1));
    app().inject(TouchPhase::Ended, {100, 100}, 1);
    // The cover has no RecordingView, so its answering leaves the log empty; it is a local,
    // released when the body returns, before TearDown checks the window list.
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDelivery, NothingAnswersWhenNoWindowIsUp) {
    gameWindow->setHidden(true);
    // With the only window hidden, no window answers, and inject returns false for each phase,
    // including the Moved and Ended of a finger that never began.
    EXPECT_FALSE(app().inject(TouchPhase::Began, {10, 10}, 1));
    EXPECT_FALSE(app().inject(TouchPhase::Moved, {20, 10}, 1));
    EXPECT_FALSE(app().inject(TouchPhase::Ended, {20, 10}, 1));
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDelivery, PlainViewsPassTouchesToTheirSuperview) {
    // The touch lands inside this plain View, yet the expected log shows gameView receiving it, in
    // gameView's coordinates (10, 10).
    auto plain = std::make_shared<View>(Rect(0, 0, 100, 100));
    gameView->addSubview(plain);
    app().inject(TouchPhase::Began, {310, 10}, 1);
    app().inject(TouchPhase::Ended, {310, 10}, 1);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], (Received{"game", TouchPhase::Began, 1, {10, 10}}));
}

TEST_F(TouchDelivery, FingersAreTrackedApartAndEndedOnesAreForgotten) {
    addFloatingButton();
    app().inject(TouchPhase::Began, {30, 30}, 1);   // the button
    app().inject(TouchPhase::Began, {310, 10}, 2);  // the game
    app().inject(TouchPhase::Moved, {310, 20}, 1);  // still the button, though over the game now
    app().inject(TouchPhase::Ended, {310, 20}, 2);
    // Finger 2 has ended, so only finger 1 is still down.
    EXPECT_EQ(app().touchesDown(), 1u);
    EXPECT_FALSE(app().inject(TouchPhase::Moved, {310, 30}, 2));  // already ended: dropped
    app().inject(TouchPhase::Cancelled, {310, 20}, 1);
    // After Cancelled the finger is forgotten, so its Ended has no receiver and inject returns
    // false.
    EXPECT_FALSE(app().inject(TouchPhase::Ended, {310, 20}, 1));
    // Finger 1 keeps reporting in button coordinates after it leaves the button: screen (310, 20)
    // becomes (305, 15). Finger 2's end at screen (310, 20) becomes game (20, 10).
    const std::vector<Received> expected = {
        {"button", TouchPhase::Began, 1, {25, 25}},      {"game", TouchPhase::Began, 2, {10, 10}},
        {"button", TouchPhase::Moved, 1, {305, 15}},     {"game", TouchPhase::Ended, 2, {20, 10}},
        {"button", TouchPhase::Cancelled, 1, {305, 15}},
    };
    EXPECT_EQ(log, expected);
}

TEST_F(TouchDelivery, ABeganForAFingerStillDownCancelsTheEarlierTouch) {
    addFloatingButton();
    app().inject(TouchPhase::Began, {30, 30}, 1);
    // Finger 1 is still down on the button, so this Began first sends the button a Cancelled at
    // the new point in button coordinates, (305, 5), then starts a fresh touch in the game.
    app().inject(TouchPhase::Began, {310, 10}, 1);
    app().inject(TouchPhase::Ended, {310, 10}, 1);
    const std::vector<Received> expected = {
        {"button", TouchPhase::Began, 1, {25, 25}},
        {"button", TouchPhase::Cancelled, 1, {305, 5}},
        {"game", TouchPhase::Began, 1, {10, 10}},
        {"game", TouchPhase::Ended, 1, {10, 10}},
    };
    EXPECT_EQ(log, expected);
}

TEST_F(TouchDelivery, AViewThatGoesAwayMidTouchIsNotCalledAgain) {
    // The handler takes its own view out of the tree; nothing else holds it.
    class Vanishing : public View {
      public:
        using View::View;
        // Both handlers dereference this, so it must be set before the first touch.
        int* calls = nullptr;
        void touchesBegan(const Touch&) override {
            ++*calls;
            // Removing itself drops its last owner, so the view is destroyed during its own
            // handler.
            removeFromSuperview();
        }
        void touchesMoved(const Touch&) override { ++*calls; }
    };
    int calls = 0;
    auto vanishing = std::make_shared<Vanishing>(Rect(0, 0, 50, 50));
    vanishing->calls = &calls;
    gameView->addSubview(vanishing);
    std::weak_ptr<View> watch = vanishing;
    // From here the superview holds the only reference.
    vanishing.reset();

    EXPECT_TRUE(app().inject(TouchPhase::Began, {310, 10}, 1));
    EXPECT_TRUE(watch.expired());
    // With its view gone the finger has no receiver: Moved and Ended return false, touchesMoved is
    // never called, and the touch is not left counted as down.
    EXPECT_FALSE(app().inject(TouchPhase::Moved, {300, 10}, 1));
    EXPECT_FALSE(app().inject(TouchPhase::Ended, {300, 10}, 1));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(app().touchesDown(), 0u);
}

TEST_F(TouchDelivery, AnEndHandlerMayStartTheNextTouchWithTheSameId) {
    class Restarting : public RecordingView {
      public:
        using RecordingView::RecordingView;
        void touchesEnded(const Touch& t) override {
            RecordingView::touchesEnded(t);
            // The flag stops the second Ended from restarting again, so the test ends with no
            // finger down.
            if (!restarted) {
                restarted = true;
                // Injects from inside the end handler with the same id; the count checked below
                // shows the new touch is still down after the old one ended.
                Application::shared().inject(TouchPhase::Began, t.screenPoint, t.id);
            }
        }
        bool restarted = false;
    };
    auto view = std::make_shared<Restarting>("restart", Rect(0, 0, 100, 100), &log);
    gameView->addSubview(view);
    app().inject(TouchPhase::Began, {310, 10}, 3);
    app().inject(TouchPhase::Ended, {310, 10}, 3);
    // The Began injected by the handler left finger 3 down again.
    EXPECT_EQ(app().touchesDown(), 1u);
    app().inject(TouchPhase::Ended, {310, 10}, 3);
    // The log holds the first Began and Ended, then the restarted Began and its Ended.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].phase, TouchPhase::Began);
    EXPECT_EQ(log[3].phase, TouchPhase::Ended);
}

// The screen as shown turned from the upright device screen (a landscape game's frame): a window
// laid out in device coordinates is drawn and touched where its device place turns to, while a
// window in the shown screen's coordinates is not moved.
class ShownScreen : public testing::UiTest {
  protected:
    void TearDown() override {
        // Application is a shared singleton, so the orientation is put back to keep it from
        // leaking into later tests.
        app().setShownOrientation(kOrientationPortrait);
        UiTest::TearDown();
    }
};

TEST_F(ShownScreen, WindowsInDeviceCoordinatesAreTurnedOntoIt) {
    struct Case {
        int orientation;
        Point shown;  // where the upright screen's point (10, 20) is shown
    };
    // Upright point (10, 20) on the 320 x 480 screen: upside down gives (320 - 10, 480 - 20),
    // landscape right gives (20, 320 - 10), and landscape left gives (480 - 20, 10).
    for (const Case& c : {Case{kOrientationPortrait, {10, 20}}, Case{kOrientationPortraitUpsideDown, {310, 460}},
                          Case{kOrientationLandscapeRight, {20, 310}}, Case{kOrientationLandscapeLeft, {460, 10}}}) {
        SCOPED_TRACE(c.orientation);
        app().setShownOrientation(c.orientation);
        EXPECT_EQ(app().shownFromDevice({10, 20}), c.shown);
        EXPECT_EQ(app().deviceFromShown(c.shown), (Point{10, 20}));
        std::vector<Received> log;
        auto window = std::make_shared<Window>();
        window->setInDeviceCoordinates(true);
        window->addSubview(std::make_shared<RecordingView>("corner", Rect(0, 0, 40, 40), &log));
        window->setHidden(false);
        // The window's subview converts local (10, 20) to the shown point of each case.
        EXPECT_EQ(window->subviews()[0]->convertPointToScreen({10, 20}), c.shown);
        EXPECT_EQ(window->subviews()[0]->convertPointFromScreen(c.shown), (Point{10, 20}));
        // Injected without an id, the touch is logged with id 0.
        EXPECT_TRUE(app().inject(TouchPhase::Began, c.shown));
        EXPECT_TRUE(app().inject(TouchPhase::Ended, c.shown));
        EXPECT_EQ(log, (std::vector<Received>{{"corner", TouchPhase::Began, 0, {10, 20}},
                                              {"corner", TouchPhase::Ended, 0, {10, 20}}}));
        // A window in the shown screen's coordinates is not turned, so the same local point maps
        // to the same screen point.
        window->setInDeviceCoordinates(false);
        EXPECT_EQ(window->subviews()[0]->convertPointToScreen({10, 20}), (Point{10, 20}));
    }
}

}  // namespace
}  // namespace platform::ui
