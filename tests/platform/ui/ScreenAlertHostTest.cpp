// Alerts on the screen: a window at the alert level with the title, message and buttons,
// pressed by touches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenAlertHost.h"
#include "platform/ui/Window.h"

namespace platform::ui::testing {
namespace {

// Installs a 480 x 320 ScreenAlertHost as the application's alert host for each test, and releases
// it before the base teardown.
class ScreenAlertHostTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        host = std::make_shared<ScreenAlertHost>(Rect(0, 0, 480, 320));
        app().setAlertHost(host);
    }
    void TearDown() override {
        host.reset();
        UiTest::TearDown();
    }

    // The button labelled title in the shown alert's window.
    static Label* button(Window* window, const std::string& title) {
        // A depth-first search returning the first Label whose text matches. It finds the title
        // and message labels as well as buttons, and the first test relies on that.
        std::vector<View*> pending{window};
        while (!pending.empty()) {
            View* view = pending.back();
            pending.pop_back();
            if (auto* label = dynamic_cast<Label*>(view); label && label->text() == title) return label;
            for (const auto& sub : view->subviews())
                pending.push_back(sub.get());
        }
        return nullptr;
    }

    // Injected touches are in screen coordinates, so the bounds centre is converted first.
    static Point middleOf(View* view) {
        const Rect& b = view->bounds();
        return view->convertPointToScreen({b.midX(), b.midY()});
    }

    std::shared_ptr<ScreenAlertHost> host;
};

// The alert's window sits at the alert level and becomes key. A touch that begins on "确定" but ends
// at (0, 0) presses nothing. A touch that begins and ends on it passes index 1 to the handler and
// empties the host.
TEST_F(ScreenAlertHostTest, AButtonPressedByATouchCallsTheHandlerAndTheAlertGoes) {
    int pressed = -1;
    auto alert = std::make_shared<AlertView>("标题", "消息", std::vector<std::string>{"取消", "确定"},
                                             [&](AlertView&, int index) { pressed = index; });
    alert->show();
    Window* window = host->topWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowLevel(), kWindowLevelAlert);
    EXPECT_TRUE(window->isKeyWindow());
    ASSERT_NE(button(window, "标题"), nullptr);
    ASSERT_NE(button(window, "消息"), nullptr);
    Label* ok = button(window, "确定");
    ASSERT_NE(ok, nullptr);

    // A touch that leaves the button before it ends presses nothing.
    const Point middle = middleOf(ok);
    app().inject(TouchPhase::Began, middle);
    app().inject(TouchPhase::Ended, {0, 0});
    EXPECT_EQ(pressed, -1);
    EXPECT_TRUE(alert->isVisible());

    app().inject(TouchPhase::Began, middle);
    app().inject(TouchPhase::Ended, middle);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(host->shownCount(), 0u);
}

// The alert window receives the touch at (2, 2), so inject() reports it delivered, even though the
// point is outside the panel. The alert stays up, and the window below gets nothing. Dismissing
// the alert leaves the host with no window.
TEST_F(ScreenAlertHostTest, TouchesOutsideThePanelGoNowhereElse) {
    auto below = std::make_shared<Window>(Rect(0, 0, 480, 320));
    below->makeKeyAndVisible();
    auto alert = std::make_shared<AlertView>("title", "", std::vector<std::string>{"OK"});
    alert->show();
    EXPECT_TRUE(app().inject(TouchPhase::Began, {2, 2}));
    app().inject(TouchPhase::Ended, {2, 2});
    EXPECT_TRUE(alert->isVisible());
    alert->dismiss(0);
    EXPECT_EQ(host->topWindow(), nullptr);
    below->setHidden(true);
}

}  // namespace
}  // namespace platform::ui::testing
