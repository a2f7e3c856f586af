// The floating button and its window: the start frame and the saved position, drags in every
// orientation and the dock, the menu's layout, its slide in and out with the button kept in
// place on either side, a drag closing the menu, an item opening its page, and when the
// window exists and shows.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageLoading.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/float/KXFloatConfig.h"
#include "sdk/float/KXFloatController.h"
#include "sdk/float/KXFloatViewController.h"
#include "sdk/float/KXFloatWindow.h"
#include "sdk/tips/KXTipsPageHooks.h"
#include "sdk/web/KXOrientationUtil.h"
#include "sdk/web/KXUiPaths.h"
#include "tests/sdk/SdkTestSupport.h"
#include "tests/sdk/tips/TipsTestImages.h"

namespace {

using platform::ui::Application;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::TouchPhase;

// Fixture that writes a UI project named "proj" into a temporary bundle (button and menu
// configuration plus their pictures), records every page the tips hooks are asked to present, and
// keeps the windows it makes in `windows` so they live until a test clears them.
class FloatTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        // A 320 x 480 point screen. The expected frames rest on it: the default Rect(270, 215, 50,
        // 50) is the right edge (320 - 50) at the vertical middle ((480 - 50) / 2).
        Application::shared().setScreen({320, 480}, 2);
        sdk::setBundleDirectory(bundle.path());
        // With nothing installed and "proj" as the default project, the pictures and configuration
        // are read from bundle/kxgame/ui/proj, which is why `project` points there.
        KXUiPaths::setSources({.isInstalled = [] { return false; }, .defaultProjectName = [] { return std::string("proj"); }});
        platform::ui::clearUiImageCache();
        project = bundle / "kxgame/ui/proj";
        // The icons are 50 x 50 to match the button side written below. The item picture's 40 x 30
        // shape decides the icon heights checked in the five-item test.
        tipstest::writeTestPng(project / "img/float.png", 50, 50, 0xF08020FF);
        tipstest::writeTestPng(project / "img/float_open.png", 50, 50, 0x20A0F0FF);
        tipstest::writeTestPng(project / "img/menu_left.png", 40, 20, 0x202020E0);
        tipstest::writeTestPng(project / "img/menu_right.png", 40, 20, 0x202020E0);
        tipstest::writeTestPng(project / "img/item.png", 40, 30, 0xE0E040FF);
        writeButtonConfig(50);
        // Three items, named in order "center", "bbs" and "missing".
        writeMenuConfig(3);
        // Setting 2 gives status bar orientation 1, which the dock test expects as the saved
        // last_orientation.
        setOrientationSetting(2);
        KXTipsPageHooks hooks;
        hooks.presentPage = [this](const std::string& page) { presented.push_back(page); };
        KXTipsPageHooks::install(hooks);
        // "missing" resolves to an empty URL, so tapping that item presents nothing. Every other
        // business maps to pages/<business>/index.html, for example "pages/bbs/index.html".
        KXFloatMenu::setEntryUrlResolver([](const std::string& business) {
            return business == "missing" ? std::string() : "pages/" + business + "/index.html";
        });
    }
    // The fixture's hold on the windows is dropped first. The controller, resolver, hooks and
    // paths are process-wide, so each is reset here to keep one test's state out of the next.
    void TearDown() override {
        windows.clear();
        KXFloatController::resetForTesting();
        KXFloatMenu::setEntryUrlResolver({});
        KXTipsPageHooks::install({});
        KXLoginFinishHooks::resetForTesting();
        KXUiPaths::setSources({});
        sdk::setBundleDirectory({});
        platform::ui::clearUiImageCache();
        SdkTest::TearDown();
    }
    // A square button of the given side, with its default and expanded icons.
    void writeButtonConfig(double side) {
        std::filesystem::create_directories(project / "conf");
        std::ofstream(project / "conf/float_button.json")
            << nlohmann::json{{"width", side}, {"height", side}, {"defaultIcon", "img/float.png"},
                              {"expandedIcon", "img/float_open.png"}}
                   .dump();
    }
    // At most six items, one per name in `names`. Each item uses its name as both title and
    // business, has margins of 10 on each side and a title font size of 10.
    void writeMenuConfig(int items, const std::string& icon = "img/item.png") {
        nlohmann::json list = nlohmann::json::array();
        const char* names[] = {"center", "bbs", "missing", "feedback", "gift", "news"};
        for (int i = 0; i < items; ++i)
            list.push_back({{"defaultIcon", icon},
                            {"marginLeft", 10},
                            {"marginRight", 10},
                            {"title", names[i]},
                            {"titleFontSize", 10},
                            {"action", {{"business", names[i]}}},
                            {"selectedBackgroundIcon", "img/item.png"}});
        // A list entry that is not an object. The tests expect items().size() to equal `items`, so
        // this entry is never counted as an item.
        list.push_back("not an item");
        std::filesystem::create_directories(project / "conf");
        std::ofstream(project / "conf/float_menu.json")
            << nlohmann::json{{"leftBackgroundImage", "img/menu_left.png"},
                              {"rightBackgroundImage", "img/menu_right.png"}, {"menuItems", list}}
                   .dump();
    }
    // The SDK orientation setting, with the status bar as that setting shows it.
    static void setOrientationSetting(int setting) {
        VIDuvuVez::defaultSDK().setOrientation(setting);
        const int bar = setting == 2 ? 1 : setting == 3 ? 2 : setting == 4 ? 3 : 4;
        Application::shared().setStatusBarOrientation(bar);
    }
    // Calls initView before the window is shown, and keeps the window in `windows` so it is not
    // destroyed while a test still touches it.
    std::shared_ptr<KXFloatWindow> makeWindow() {
        auto window = std::make_shared<KXFloatWindow>();
        window->initView();
        window->setHidden(false);
        windows.push_back(window);
        return window;
    }
    // Converts two opposite corners rather than the origin plus size: on a turned screen the
    // corners can swap, so min and abs give the same upright rectangle in any orientation.
    static Rect buttonOnScreen(const KXFloatWindow& window) {
        const KXFloatButton& button = *window.rootFloatViewController()->floatButton();
        const Point a = button.convertPointToScreen({0, 0});
        const Point b = button.convertPointToScreen({button.bounds().width(), button.bounds().height()});
        return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    // One touch: Began at `from`, a move half way, a move to `to`, then Ended at `to`.
    static void drag(Point from, Point to) {
        Application& app = Application::shared();
        app.inject(TouchPhase::Began, from);
        app.inject(TouchPhase::Moved, {from.x + (to.x - from.x) / 2, from.y + (to.y - from.y) / 2});
        app.inject(TouchPhase::Moved, to);
        app.inject(TouchPhase::Ended, to);
    }
    // Began and Ended at the same point with no move in between, so the button sees a tap and not
    // a drag.
    static void tap(Point at) {
        Application::shared().inject(TouchPhase::Began, at);
        Application::shared().inject(TouchPhase::Ended, at);
    }
    // Runs the main run loop for the given time, so the snap and slide animations and any timers
    // move on.
    void advance(double seconds) { platform::RunLoop::main().runFor(platform::fromSeconds(seconds)); }

    testing_support::TempDir bundle;
    std::filesystem::path project;
    std::vector<std::string> presented;
    std::vector<std::shared_ptr<KXFloatWindow>> windows;
};

// Position (-1, -1) and (30, 120) both give the default frame. In setting 2, (0, 100) puts the top
// at 480 - 50 = 430. In setting 4, (100, 50) gives x = (320 - 50) / 2 = 135 and y = 430, so the
// position's axes land turned on the upright screen.
TEST_F(FloatTest, TheStartFrameFollowsThePositionSettingAndTheOrientation) {
    struct Case {
        int setting;
        std::pair<float, float> position;
        Rect frame;
    };
    for (const Case& c : {Case{2, {-1, -1}, Rect(270, 215, 50, 50)}, Case{2, {30, 120}, Rect(270, 215, 50, 50)},
                          Case{2, {0, 0}, Rect(0, 0, 50, 50)}, Case{2, {0, 100}, Rect(0, 430, 50, 50)},
                          Case{3, {0, 50}, Rect(270, 215, 50, 50)}, Case{4, {100, 50}, Rect(135, 430, 50, 50)},
                          Case{5, {100, 50}, Rect(135, 0, 50, 50)}, Case{4, {0, 0}, Rect(270, 0, 50, 50)}}) {
        setOrientationSetting(c.setting);
        VIDuvuVez::defaultSDK().setFloatButtonPosition(c.position.first, c.position.second);
        auto window = makeWindow();
        EXPECT_EQ(window->frame(), c.frame) << c.setting << " " << c.position.first << "," << c.position.second;
        // The window is locked, so the setFrame call below must leave the frame as it was.
        EXPECT_EQ(window->windowLevel(), 2);
        EXPECT_TRUE(window->isLock());
        window->setFrame(Rect(1, 2, 3, 4));  // locked
        EXPECT_EQ(window->frame(), c.frame);
        // Drops each case's window before the next case makes its own.
        windows.clear();
    }
}

// In every setting the centre moves by exactly the finger's offset (-60, +40). The touch is then
// cancelled so it is over before the next case.
TEST_F(FloatTest, DragsMoveTheWindowWithTheFingerInEveryOrientation) {
    for (int setting : {2, 3, 4, 5}) {
        SCOPED_TRACE(setting);
        setOrientationSetting(setting);
        auto window = makeWindow();
        const Point start = window->center();
        Application& app = Application::shared();
        app.inject(TouchPhase::Began, start);
        app.inject(TouchPhase::Moved, {start.x - 30, start.y + 12});
        app.inject(TouchPhase::Moved, {start.x - 60, start.y + 40});
        EXPECT_NEAR(window->center().x, start.x - 60, 1e-9);
        EXPECT_NEAR(window->center().y, start.y + 40, 1e-9);
        app.inject(TouchPhase::Cancelled, {start.x - 60, start.y + 40});
        windows.clear();
    }
}

// (295, 240) is the default centre, 270 + 25 and 215 + 25.
TEST_F(FloatTest, AReleasedButtonDocksAtTheNearerEdgeAndIsRemembered) {
    auto window = makeWindow();
    // The drop point (100, -40) lies in the left half and above the top, so the dock target is
    // (25, 25). Half way there is ((100 + 25) / 2, (-40 + 25) / 2) = (62.5, -7.5).
    drag({295, 240}, {100, -40});
    // It snaps to the edge in 0.2 s: half way after 0.1 s.
    EXPECT_EQ(window->center(), (Point{100, -40}));
    advance(0.105);
    EXPECT_NEAR(window->center().x, 62.5, 0.01);
    EXPECT_NEAR(window->center().y, -7.5, 0.01);
    // Nothing is saved while the snap is still running; the position is written only when it ends.
    EXPECT_FALSE(KXUserDefaultUtil::objectForKey(KXFloatWindow::kPositionKey));
    advance(0.1);
    EXPECT_EQ(window->center(), (Point{25, 25}));
    EXPECT_EQ(KXUserDefaultUtil::objectForKey(KXFloatWindow::kPositionKey),
              (nlohmann::json{{"centerX", 25}, {"centerY", 25}, {"last_orientation", 1}}));
    // Dropped at (200, 470), in the right half: x docks at 320 - 25 = 295 and y is held at 480 -
    // 25 = 455.
    drag({25, 25}, {200, 470});
    advance(0.25);
    EXPECT_EQ(window->center(), (Point{295, 455}));

    // A new window starts at the saved centre in the same orientation only.
    EXPECT_EQ(makeWindow()->center(), (Point{295, 455}));
    // Removes the second window again, so the touches that follow reach the first one.
    windows.pop_back();

    // A drag that takes the button during its snap stops the snap, which saves nothing.
    drag({295, 455}, {150, 300});
    advance(0.05);
    const Point taken = window->center();
    Application& app = Application::shared();
    app.inject(TouchPhase::Began, taken);
    app.inject(TouchPhase::Moved, {taken.x + 10, taken.y});
    // The snap, once taken by the finger, no longer moves the window: x stays at the finger's +10.
    // The saved centerY is still 455 from the last completed dock.
    advance(0.3);
    EXPECT_NEAR(window->center().x, taken.x + 10, 1e-9);
    EXPECT_EQ(KXUserDefaultUtil::objectForKey(KXFloatWindow::kPositionKey)->at("centerY"), 455);
    app.inject(TouchPhase::Ended, {taken.x + 10, taken.y});
    advance(0.25);

    // Setting 3 gives bar 2, not the bar 1 the saved position was recorded under, so the new
    // window ignores it and starts at the left edge's middle.
    setOrientationSetting(3);
    EXPECT_EQ(makeWindow()->frame(), Rect(0, 215, 50, 50));
}

// A turn while the button docks: the dock ends at the old orientation's edge, the window turns
// with the player's view of it, and it docks again where that edge lies now, remembered for
// the new orientation.
TEST_F(FloatTest, ATurnDuringADockDocksForTheNewOrientation) {
    struct Case {
        int setting, from, to;
        Point dropped;  // where the button is let go, short of the edge
        Rect turned;    // the window's frame once turned, and docked again
    };
    for (const Case& c : {Case{0,
                               platform::ui::kOrientationPortrait,
                               platform::ui::kOrientationPortraitUpsideDown,
                               {100, -40},
                               Rect(270, 430, 50, 50)},
                          Case{1,
                               platform::ui::kOrientationLandscapeRight,
                               platform::ui::kOrientationLandscapeLeft,
                               {100, 100},
                               Rect(195, 430, 50, 50)}}) {
        SCOPED_TRACE(c.setting);
        // Each case starts with no saved position, so the window opens at its default frame.
        KXUserDefaultUtil::removeObjectForKey(KXFloatWindow::kPositionKey);
        // Sets the SDK orientation directly and the bar by hand to `from`, instead of going
        // through setOrientationSetting, so the turn can go from one orientation to its opposite.
        VIDuvuVez::defaultSDK().setOrientation(c.setting);  // either way round
        Application::shared().setStatusBarOrientation(c.from);
        auto window = makeWindow();
        drag(window->center(), c.dropped);
        advance(0.105);
        // The turn comes at about half way through the dock. The frame must already be the final
        // docked frame straight after the turn, and unchanged after the animation time has passed.
        Application::shared().setStatusBarOrientation(c.to);
        EXPECT_EQ(window->frame(), c.turned);
        advance(0.3);
        EXPECT_EQ(window->frame(), c.turned);
        const Point centre = window->center();
        EXPECT_EQ(KXUserDefaultUtil::objectForKey(KXFloatWindow::kPositionKey),
                  (nlohmann::json{{"centerX", centre.x}, {"centerY", centre.y}, {"last_orientation", c.to}}));
        windows.clear();
    }
}

// A 60-point button with five items. Each item is 60 x 0.9 = 54 wide and its icon is 40 x 0.9 = 36
// wide. The icon sits at y 5, so the caption starts at 5 + 27 + 5 = 37.
TEST_F(FloatTest, FiveItemsShrinkToNinetyPercentAndAMissingIconHasNoHeight) {
    writeButtonConfig(60);
    writeMenuConfig(5);
    auto controller = std::make_shared<KXFloatViewController>(platform::ui::Size{60, 60}, 1);
    controller->view();
    controller->addFloatMenuWithDirection(true);
    const auto& menu = controller->menu();
    EXPECT_EQ(menu->frame().width(), 294);  // 5 x 54 + 17 + 7
    EXPECT_EQ(menu->items().size(), 5u);
    EXPECT_EQ(menu->items()[0]->frame(), Rect(7, 0, 54, 60));
    EXPECT_EQ(menu->items()[0]->iconView->frame().x(), 9);  // margin 10 x 0.9
    EXPECT_DOUBLE_EQ(menu->items()[0]->iconView->frame().width(), 36);
    EXPECT_DOUBLE_EQ(menu->items()[0]->iconView->frame().height(), 27);  // 30 x 36 / 40
    // Below the icon, the caption: its title in the bold system font of its size, in white.
    const platform::ui::Label& caption = *menu->items()[0]->titleView;
    EXPECT_EQ(caption.frame(), Rect(0, 37, 54, 18));  // gaps of (60 - 27 - 27 / 1.5) / 3
    EXPECT_EQ(caption.text(), "center");
    EXPECT_TRUE(caption.isBold());
    EXPECT_EQ(caption.fontSize(), 10);
    EXPECT_EQ(caption.textColor(), platform::ui::Color::white());
    EXPECT_EQ(controller->menuView()->tag(), KXFloatViewController::kMenuTag);

    // Two items whose picture does not exist, on a 50-point button, opened in the other direction.
    // The padding changes sides: the first item starts at 17 instead of 7.
    writeMenuConfig(2, "img/none.png");
    auto left = std::make_shared<KXFloatViewController>(platform::ui::Size{50, 50}, 0);
    left->view();
    left->addFloatMenuWithDirection(false);
    EXPECT_EQ(left->menu()->frame().width(), 2 * 50 + 24);
    EXPECT_EQ(left->menu()->items()[0]->frame().x(), 17);
    const Rect icon = left->menu()->items()[0]->iconView->frame();
    EXPECT_EQ(icon.height(), 0);
    // With no picture, the icon has zero height, but its y must still be a finite number.
    EXPECT_TRUE(std::isfinite(icon.y()));
}

// The pictures the menu's configuration names are the project's own: a name leading out of the
// project's folder shows nothing, though the file is there.
TEST_F(FloatTest, AMenuPictureOutsideTheProjectIsNotLoaded) {
    // A real picture just outside the project folder, so any refusal below comes from the path and
    // not from a missing file.
    tipstest::writeTestPng(bundle / "kxgame/ui/outside.png", 40, 30, 0xE0E040FF);
    struct Case {
        const char* icon;
        bool shown;
    };
    // A leading slash is still read inside the project. A ".." that climbs out is refused, even
    // after a normal folder name.
    for (const Case& c : {Case{"img/item.png", true}, Case{"/img/item.png", true},
                          Case{"../outside.png", false}, Case{"img/../../outside.png", false}}) {
        SCOPED_TRACE(c.icon);
        writeMenuConfig(1, c.icon);
        auto controller = std::make_shared<KXFloatViewController>(platform::ui::Size{50, 50}, 1);
        controller->view();
        controller->addFloatMenuWithDirection(true);
        EXPECT_EQ(controller->menu()->items()[0]->iconView->frame().height() > 0, c.shown);
    }
}

// The configuration files and pictures of the project reached through a link out of the UI
// tree count as missing, with the one line that names the link.
TEST_F(FloatTest, FilesReachedThroughALinkOutOfTheTreeAreNotRead) {
    testing_support::TempDir outside;
    std::filesystem::copy_file(project / "conf/float_button.json", outside / "float_button.json");
    std::filesystem::copy_file(project / "img/item.png", outside / "item.png");
    // Loading succeeds while the file is real, so the null result after the file is swapped for a
    // link comes from the link alone.
    ASSERT_TRUE(KXFloatConfig::load("float_button.json").is_object());
    std::filesystem::remove(project / "conf/float_button.json");
    std::filesystem::create_symlink(outside / "float_button.json", project / "conf/float_button.json");
    std::filesystem::create_symlink(outside / "item.png", project / "img/linked.png");
    EXPECT_TRUE(KXFloatConfig::load("float_button.json").is_null());

    writeMenuConfig(1, "img/linked.png");
    auto controller = std::make_shared<KXFloatViewController>(platform::ui::Size{50, 50}, 1);
    controller->view();
    controller->addFloatMenuWithDirection(true);
    EXPECT_EQ(controller->menu()->items()[0]->iconView->frame().height(), 0);
    // Each refused link is logged with its path relative to the project.
    for (const char* link : {"conf/float_button.json", "img/linked.png"})
        EXPECT_TRUE(console.contains(std::string("ui package: the bundle's project proj is not installed: ") +
                                     link + " is a symbolic link"))
            << link;
}

// Runs both sides in each of the four settings; horizontal position 100 puts the button on the
// right side and 0 on the left.
TEST_F(FloatTest, TheMenuSlidesOutBesideAButtonThatStaysPut) {
    for (int setting : {2, 3, 4, 5}) {
        for (float side : {100.0f, 0.0f}) {
            SCOPED_TRACE(std::to_string(setting) + (side == 100 ? " right" : " left"));
            setOrientationSetting(setting);
            VIDuvuVez::defaultSDK().setFloatButtonPosition(side, 50);
            auto window = makeWindow();
            const Rect collapsed = window->frame();
            const Rect button = buttonOnScreen(*window);
            EXPECT_EQ(window->isInRightSide(), side == 100);
            tap(window->center());
            EXPECT_EQ(window->floatButtonState(), 1);
            const double mw = window->rootFloatViewController()->menuViewWidth();
            // 3 x 50 items plus the 24 points of padding, 17 + 7.
            EXPECT_EQ(mw, 3 * 50 + 24);
            const Rect open = window->frame();
            // The area is compared instead of width and height, because on a turned screen the
            // menu can lengthen either side of the window's frame.
            EXPECT_EQ(open.width() * open.height(), 50 * (50 + mw));
            EXPECT_EQ(buttonOnScreen(*window), button);
            // The menu lies beside the button, towards the screen's middle.
            const auto& container = window->rootFloatViewController()->menuView();
            const Point menuMiddle = container->convertPointToScreen({mw / 2, 25});
            const Point screenMiddle{160, 240};
            EXPECT_LT(std::hypot(menuMiddle.x - screenMiddle.x, menuMiddle.y - screenMiddle.y),
                      std::hypot(button.midX() - screenMiddle.x, button.midY() - screenMiddle.y));
            // Once the slide has run its 0.25 s, the menu is fully opaque. The second tap, at the
            // unmoved button, closes the menu and removes its view when the slide back ends.
            advance(0.25);
            EXPECT_EQ(container->alpha(), 1);
            tap({button.midX(), button.midY()});
            advance(0.25);
            EXPECT_EQ(window->floatButtonState(), 0);
            EXPECT_EQ(window->frame(), collapsed);
            EXPECT_EQ(buttonOnScreen(*window), button);
            EXPECT_EQ(window->rootFloatViewController()->menuView(), nullptr);
            windows.clear();
        }
    }
}

TEST_F(FloatTest, ADragClosesTheMenuAtOnceAndAnItemOpensItsPage) {
    auto window = makeWindow();
    const Rect collapsed = window->frame();
    tap(window->center());
    advance(0.25);
    Application& app = Application::shared();
    // (295, 240) is the button's middle at the default place. A 10-point move is enough to count
    // as a drag, which closes the menu with no slide and shrinks the window back at once.
    app.inject(TouchPhase::Began, {295, 240});
    app.inject(TouchPhase::Moved, {285, 240});
    EXPECT_EQ(window->floatButtonState(), 0);
    EXPECT_EQ(window->rootFloatViewController()->floatButton()->state(), 0);
    EXPECT_EQ(window->rootFloatViewController()->menuView(), nullptr);
    EXPECT_EQ(window->frame().size, collapsed.size);
    app.inject(TouchPhase::Ended, {285, 240});
    advance(0.25);
    EXPECT_EQ(window->frame(), collapsed);  // docked back

    tap(window->center());
    advance(0.25);
    // Items from the menu's start beside the button: "center", "bbs", "missing".
    const auto& menu = window->rootFloatViewController()->menu();
    const KXFloatMenuItem& item = *menu->items()[1];
    // (25, 25) in the item's own coordinates lies inside the second item, "bbs".
    const Point second = item.convertPointToScreen({25, 25});
    // Pressed, the item shows its pressed picture; a touch that leaves it opens nothing.
    ASSERT_TRUE(item.selectedBackgroundView);
    EXPECT_EQ(item.selectedBackgroundView->frame(), item.bounds());
    EXPECT_TRUE(item.selectedBackgroundView->isHidden());
    // Captures from this point on, so only the item taps below are counted.
    platform::ConsoleCapture console;
    app.inject(TouchPhase::Began, second);
    EXPECT_TRUE(item.isHighlighted());
    EXPECT_FALSE(item.selectedBackgroundView->isHidden());
    // Leaving the item hides the pressed picture and coming back shows it again. Ending outside
    // presents no page and logs nothing.
    app.inject(TouchPhase::Moved, {second.x, second.y + 200});
    EXPECT_TRUE(item.selectedBackgroundView->isHidden());
    app.inject(TouchPhase::Moved, second);
    EXPECT_FALSE(item.selectedBackgroundView->isHidden());
    app.inject(TouchPhase::Moved, {second.x, second.y + 200});
    app.inject(TouchPhase::Ended, {second.x, second.y + 200});
    EXPECT_TRUE(presented.empty());
    EXPECT_TRUE(console.lines().empty());
    // A tap inside the item logs "onMenuButtonTap", presents the resolved page, records "bbs" as
    // the current business node, and closes the menu after the slide.
    tap(second);
    EXPECT_FALSE(item.isHighlighted());
    EXPECT_TRUE(item.selectedBackgroundView->isHidden());
    EXPECT_EQ(console.lines(), std::vector<std::string>{"onMenuButtonTap"});
    EXPECT_EQ(presented, std::vector<std::string>{"pages/bbs/index.html"});
    EXPECT_EQ(KXSharedInstance::sharedIns().currBusinessName(), "bbs");
    EXPECT_EQ(KXSharedInstance::sharedIns().currShowNodeType(), KXSharedInstance::kNodeBusiness);
    advance(0.25);
    EXPECT_EQ(window->floatButtonState(), 0);
    EXPECT_EQ(window->frame(), collapsed);

    tap(window->center());
    advance(0.25);
    // The third item, "missing", resolves to no URL. The tap is still logged, but no page opens
    // and the menu stays open.
    tap(window->rootFloatViewController()->menu()->items()[2]->convertPointToScreen({25, 25}));
    advance(0.25);
    EXPECT_EQ(presented.size(), 1u);  // no page for it: nothing opens, the menu stays
    EXPECT_EQ(window->floatButtonState(), 1);
    EXPECT_EQ(console.lines().size(), 2u) << "every item tap is reported";
}

TEST_F(FloatTest, TheControlMakesShowsAndHidesTheWindow) {
    struct Case {
        bool showButton;
        nlohmann::json config;
        bool cpHidden;
        bool wanted;
        bool exists, visible;
    };
    // Trace of the cases: a config with floatHidden, or the button turned off, means no window at
    // all. When the CP has hidden the button, a window exists but stays hidden even when it is
    // asked for.
    for (const Case& c : {Case{true, nullptr, false, true, true, true}, Case{true, nullptr, false, false, true, false},
                          Case{true, {{"floatHidden", true}}, false, true, false, false},
                          Case{false, nullptr, false, true, false, false}, Case{true, nullptr, true, true, true, false}}) {
        KXFloatController::resetForTesting();
        VIDuvuVez::defaultSDK().setIsShowFloatButton(c.showButton);
        KXSharedInstance::sharedIns().setClientConfig(c.config);
        KXSharedInstance::sharedIns().setIsCpSetFloatHidden(c.cpHidden);
        KXFloatController::createFloadWindow();
        const auto window = KXFloatController::windowFloat();
        ASSERT_EQ(window != nullptr, c.exists);
        if (window) {
            EXPECT_TRUE(window->isHidden());  // made hidden
        }
        KXLoginFinishHooks::current().showFloatWindow(c.wanted);
        if (window) {
            EXPECT_EQ(!window->isHidden(), c.visible);
            // Touches are taken only while the window is visible.
            EXPECT_EQ(window->isUserInteractionEnabled(), c.visible);
        }
    }
    // SDK pages hide it and bring it back; a later start with the button off removes it.
    KXFloatController::resetForTesting();
    KXSharedInstance::sharedIns().setIsCpSetFloatHidden(false);
    VIDuvuVez::defaultSDK().setIsShowFloatButton(true);
    KXFloatController::createFloadWindow();
    KXFloatController::showFloatWindow(true);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Entering an SDK page hides the window, and leaving it shows the window again.
    center.post(kxg::kMsgSdkEnter);
    EXPECT_TRUE(KXFloatController::windowFloat()->isHidden());
    center.post(kxg::kMsgSdkExit);
    EXPECT_FALSE(KXFloatController::windowFloat()->isHidden());
    // A later start whose config hides the button removes the window and stops listening for the
    // exit message, so an SDK exit can no longer bring it back.
    KXSharedInstance::sharedIns().setClientConfig({{"floatHidden", true}});
    KXFloatController::createFloadWindow();
    EXPECT_EQ(KXFloatController::windowFloat(), nullptr);
    EXPECT_EQ(center.observerCount(kxg::kMsgSdkExit), 0u);
}

// As stage holds the game: a 320 x 480 phone shown in landscape right (480 x 320), the SDK in
// landscape, the game's window key beneath the button's, touches at points of the shown screen.
class FloatStageLayoutTest : public FloatTest {
  protected:
    // The game's 480 x 320 window is made key before any float window, so the button's window lies
    // above it.
    void SetUp() override {
        FloatTest::SetUp();
        Application::shared().setShownOrientation(platform::ui::kOrientationLandscapeRight);
        setOrientationSetting(4);
        game = std::make_shared<platform::ui::Window>(Rect(0, 0, 480, 320));
        game->makeKeyAndVisible();
    }
    // The shown orientation is set back to portrait before the base teardown, so later tests start
    // upright.
    void TearDown() override {
        game.reset();
        Application::shared().setShownOrientation(platform::ui::kOrientationPortrait);
        FloatTest::TearDown();
    }
    // Where a view lies on the shown screen.
    static Rect shownRect(const platform::ui::View& view) { return view.convertRectToScreen(view.bounds()); }
    // Lies wholly inside the 480 x 320 shown frame and has a nonzero width.
    static bool onScreen(const Rect& r) {
        return r.minX() >= 0 && r.minY() >= 0 && r.maxX() <= 480 && r.maxY() <= 320 && r.width() > 0;
    }

    std::shared_ptr<platform::ui::Window> game;
};

// A tap while the released button still snaps to the edge ends the snap at the edge (which is
// remembered) and opens the menu beside the button there; a second tap closes it.
TEST_F(FloatStageLayoutTest, ATapDuringTheSnapOpensTheMenuBesideTheDockedButton) {
    struct Case {
        Point releasedAt;  // on the shown screen
        Rect docked;       // the button's place on the shown screen once docked
        bool menuOnLeft;
    };
    // Released at (300, 200), in the right half of 480: docks at x 480 - 50 = 430, y 200 - 25 =
    // 175, with the menu to its left. Released at (150, 100): docks at x 0, y 75, with the menu to
    // its right.
    for (const Case& c :
         {Case{{300, 200}, Rect(430, 175, 50, 50), true}, Case{{150, 100}, Rect(0, 75, 50, 50), false}}) {
        SCOPED_TRACE(c.releasedAt.x);
        KXUserDefaultUtil::removeObjectForKey(KXFloatWindow::kPositionKey);
        auto window = makeWindow();
        const KXFloatButton& button = *window->rootFloatViewController()->floatButton();
        // The start place: right edge, vertical middle (320 - 50) / 2 = 135, so the drag below
        // begins at its middle (455, 160).
        ASSERT_EQ(shownRect(button), Rect(430, 135, 50, 50));
        drag({455, 160}, c.releasedAt);
        // After 0.05 s the snap is only part done, so the tap reaches the button while it is still
        // moving.
        advance(0.05);
        const Rect snapping = shownRect(button);
        ASSERT_NE(snapping, c.docked) << "still on its way";
        tap({snapping.midX(), snapping.midY()});
        EXPECT_EQ(window->floatButtonState(), 1);
        EXPECT_EQ(shownRect(button), c.docked) << "the snap ended at the edge";
        // Remembered as the collapsed window's centre, on the upright screen.
        const Point centre = Application::shared().deviceFromShown({c.docked.midX(), c.docked.midY()});
        EXPECT_EQ(KXUserDefaultUtil::objectForKey(KXFloatWindow::kPositionKey),
                  (nlohmann::json{{"centerX", centre.x}, {"centerY", centre.y}, {"last_orientation", 3}}));
        advance(0.25);
        const auto& container = window->rootFloatViewController()->menuView();
        ASSERT_TRUE(container);
        EXPECT_EQ(shownRect(button), c.docked);
        EXPECT_TRUE(onScreen(shownRect(button))) << shownRect(button).minX();
        const Rect menu = shownRect(*container);
        EXPECT_TRUE(onScreen(menu)) << menu.minX() << "," << menu.minY() << " " << menu.width();
        EXPECT_EQ(menu.width(), window->rootFloatViewController()->menuViewWidth());
        // The menu's near edge meets the button's edge, towards the middle of the screen, and it
        // shares the button's top.
        EXPECT_EQ(c.menuOnLeft ? menu.maxX() : menu.minX(), c.menuOnLeft ? c.docked.minX() : c.docked.maxX());
        EXPECT_EQ(menu.minY(), c.docked.minY());
        for (const auto& item : window->rootFloatViewController()->menu()->items())
            EXPECT_TRUE(item->titleView->isBold()) << item->titleView->text();

        // A second tap at the docked place closes the menu, and the button stays where it docked.
        tap({c.docked.midX(), c.docked.midY()});
        advance(0.25);
        EXPECT_EQ(window->floatButtonState(), 0);
        EXPECT_EQ(window->rootFloatViewController()->menuView(), nullptr);
        EXPECT_EQ(shownRect(button), c.docked);
        windows.clear();
    }
}

}  // namespace
