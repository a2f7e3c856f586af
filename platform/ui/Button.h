// A push button: a title (shown by a label that fills it) and an action, run when a touch
// that began on the button ends inside it, or when code sends the action.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class Label;

class Button : public View {
  public:
    Button();
    explicit Button(const Rect& frame);

    const std::string& title() const;
    void setTitle(std::string title);
    Label& titleLabel() { return *titleLabel_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    // Runs the action as a tap would. The action may free the button (its dialog going
    // away), so it runs from a copy.
    void sendAction() {
        if (!action_) return;
        std::function<void()> action = action_;
        action();
    }

    void touchesBegan(const Touch&) override {}
    void touchesMoved(const Touch&) override {}
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch&) override {}

  protected:
    void didChangeBoundsSize() override;

  private:
    void layoutTitle();

    std::shared_ptr<Label> titleLabel_;
    std::function<void()> action_;
};

}  // namespace platform::ui
