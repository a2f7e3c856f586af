/*
 * Tests AlertView against the headless alert host `alerts` that UiTest provides. show() puts an
 * alert on top of the host's stack. click() calls the handler while the alert is still visible and
 * then dismisses it, whereas dismiss() from code removes it without calling the handler. The host
 * holds shown alerts alive, which is why an alert must be created through make_shared. Each alert
 * is removed from the host it was shown on, even after the application switches hosts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/ui/AlertView.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace platform::ui {
namespace {

// Adds nothing; `alerts` and app() come from UiTest.
class Alerts : public testing::UiTest {};

// The handler runs before removal, so isVisible() is still true inside it. Afterwards
// dismissedButtonIndex() keeps the clicked index.
TEST_F(Alerts, AClickCallsTheHandlerWithTheIndexThenTakesTheAlertAway) {
    std::vector<std::string> clicks;
    auto alert = std::make_shared<AlertView>("温馨提示", "hello", std::vector<std::string>{"取消", "确定"},
                                             [&](AlertView& a, int index) {
                                                 EXPECT_TRUE(a.isVisible());  // still up while handled
                                                 clicks.push_back(a.title() + ":" + std::to_string(index));
                                             });
    alert->show();
    ASSERT_EQ(alerts->topAlert(), alert.get());
    EXPECT_EQ(alerts->topAlert()->message(), "hello");

    EXPECT_TRUE(alerts->clickButton(1));
    EXPECT_EQ(clicks, (std::vector<std::string>{"温馨提示:1"}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(alert->dismissedButtonIndex(), 1);
    EXPECT_TRUE(alerts->shownAlerts().empty());

    // Gone: a second click is refused.
    EXPECT_FALSE(alert->click(0));
    EXPECT_EQ(clicks.size(), 1u);
}

// With one button, -1, 1 and 99 are all out of range, and a title that matches no button is
// refused too. None of these calls the handler or removes the alert.
TEST_F(Alerts, ClicksOnNoButtonAreRefusedAndChangeNothing) {
    int calls = 0;
    auto alert = std::make_shared<AlertView>("t", "m", std::vector<std::string>{"确定"},
                                             [&](AlertView&, int) { ++calls; });
    EXPECT_FALSE(alert->click(0));  // not shown yet
    alert->show();
    for (int index : {-1, 1, 99})
        EXPECT_FALSE(alerts->clickButton(index)) << index;
    EXPECT_FALSE(alerts->clickButton("取消"));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(alerts->clickButton("确定"));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(alerts->clickButton(0));  // no alert left
}

// dismissedButtonIndex() is -1 until a real dismissal. A second show() of an alert already up
// leaves one entry on the host.
TEST_F(Alerts, ADismissalFromCodeCallsNoHandler) {
    int calls = 0;
    auto loading = std::make_shared<AlertView>("loading", "");
    loading->setClickHandler([&](AlertView&, int) { ++calls; });
    loading->dismiss(0);  // never shown: nothing happens
    EXPECT_EQ(loading->dismissedButtonIndex(), -1);

    loading->show();
    loading->show();  // already up: shown once
    EXPECT_EQ(alerts->shownAlerts().size(), 1u);
    loading->dismiss(0);
    EXPECT_FALSE(loading->isVisible());
    EXPECT_EQ(loading->dismissedButtonIndex(), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(alerts->shownAlerts().empty());
}

// addButton() returns the new button's index, here 1 for the second button. Alerts stack last-in
// first-out, so dismissing the top one brings the earlier one back.
TEST_F(Alerts, LaterAlertsStackOnTopAndTheEarlierReturns) {
    std::vector<std::string> order;
    auto first = std::make_shared<AlertView>("first", "", std::vector<std::string>{"确定"},
                                             [&](AlertView&, int) { order.push_back("first"); });
    auto second = std::make_shared<AlertView>("second", "");
    second->addButton("取消");
    EXPECT_EQ(second->addButton("确定"), 1);
    second->setClickHandler(
        [&](AlertView&, int index) { order.push_back("second " + std::to_string(index)); });

    first->show();
    second->show();
    EXPECT_EQ(alerts->topAlert(), second.get());
    alerts->clickButton("确定");
    EXPECT_EQ(alerts->topAlert(), first.get());
    alerts->clickButton(0);
    EXPECT_EQ(order, (std::vector<std::string>{"second 1", "first"}));
}

// After the block only the host owns the alert. The click frees it even while its handler shows
// another alert, which becomes the new top.
TEST_F(Alerts, TheHostKeepsAShownAlertAliveAndAHandlerMayShowTheNext) {
    std::weak_ptr<AlertView> watch;
    {
        auto alert =
            std::make_shared<AlertView>("ask", "", std::vector<std::string>{"确定"}, [](AlertView&, int) {
                std::make_shared<AlertView>("next", "", std::vector<std::string>{"确定"})->show();
            });
        watch = alert;
        alert->show();
    }
    ASSERT_FALSE(watch.expired());
    EXPECT_TRUE(alerts->clickButton(0));
    EXPECT_TRUE(watch.expired());
    ASSERT_NE(alerts->topAlert(), nullptr);
    EXPECT_EQ(alerts->topAlert()->title(), "next");
    alerts->topAlert()->dismiss(0);
}

// An alert on the stack cannot be held by the host: show() leaves it hidden, adds nothing and
// writes exactly one console line.
TEST_F(Alerts, AnAlertNotMadeSharedIsRefusedWithAMessage) {
    platform::ConsoleCapture console;
    AlertView local("t", "m", {"确定"});
    local.show();
    EXPECT_FALSE(local.isVisible());
    EXPECT_TRUE(alerts->shownAlerts().empty());
    EXPECT_EQ(console.lines().size(), 1u);
}

// The dismissal goes to the host the alert was shown on, so it neither lingers there nor reaches
// the newly set host.
TEST_F(Alerts, AnAlertStaysWithTheHostItWasShownOn) {
    auto alert = std::make_shared<AlertView>("t", "m", std::vector<std::string>{"确定"});
    alert->show();
    auto other = std::make_shared<HeadlessAlertHost>();
    app().setAlertHost(other);
    alert->dismiss(0);
    EXPECT_TRUE(alerts->shownAlerts().empty());
    EXPECT_TRUE(other->shownAlerts().empty());
}

}  // namespace
}  // namespace platform::ui
