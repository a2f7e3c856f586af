// An alert host with no screen: it keeps the shown alerts in order, so tests and headless runs
// can read them and press their buttons.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/AlertHost.h"

namespace platform::ui {

class HeadlessAlertHost : public AlertHost {
  public:
    void present(std::shared_ptr<AlertView> alert) override;
    void remove(const AlertView& alert) override;

    // Shown alerts, oldest first; the last one is the one on top.
    const std::vector<std::shared_ptr<AlertView>>& shownAlerts() const { return shown_; }
    AlertView* topAlert() const { return shown_.empty() ? nullptr : shown_.back().get(); }
    // Presses a button of the top alert, by index or by title; false when there is no alert
    // or no such button.
    bool clickButton(int buttonIndex);
    bool clickButton(std::string_view title);

  private:
    std::vector<std::shared_ptr<AlertView>> shown_;
};

}  // namespace platform::ui
