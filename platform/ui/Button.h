// A push button: a title and an action, run when a touch that began on the button ends
// inside it (or when code sends the action).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class Button : public View {
  public:
    using View::View;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    // Runs the action as a tap would.
    void sendAction() {
        if (action_) action_();
    }

    void touchesBegan(const Touch&) override {}
    void touchesMoved(const Touch&) override {}
    void touchesEnded(const Touch& touch) override {
        if (pointInside(touch.locationInView(this))) sendAction();
    }
    void touchesCancelled(const Touch&) override {}

  private:
    std::string title_;
    std::function<void()> action_;
};

}  // namespace platform::ui
