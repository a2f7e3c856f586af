// An alert host that shows alerts on the screen: each alert is a window at the alert level
// over the whole screen, dimming what lies below, with a panel holding the title, the message
// and a row of buttons. A touch that ends on a button presses it. The screen compositor draws
// these windows over the game.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/AlertHost.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class Window;

class ScreenAlertHost : public AlertHost {
  public:
    static constexpr double kPanelWidth = 270;
    static constexpr double kButtonHeight = 44;

    // screen: the screen as the game holds it, in points.
    explicit ScreenAlertHost(const Rect& screen) : screen_(screen) {}
    ~ScreenAlertHost() override;

    void present(std::shared_ptr<AlertView> alert) override;
    void remove(const AlertView& alert) override;

    // The window of the alert on top; null when none is shown.
    Window* topWindow() const { return shown_.empty() ? nullptr : shown_.back().window.get(); }
    std::size_t shownCount() const { return shown_.size(); }

  private:
    struct Shown {
        std::shared_ptr<AlertView> alert;
        std::shared_ptr<Window> window;
    };

    Rect screen_;
    std::vector<Shown> shown_;
};

}  // namespace platform::ui
