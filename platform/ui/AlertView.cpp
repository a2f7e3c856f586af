// Alerts: showing through the application's host, button clicks and dismissal.
#include "platform/ui/AlertView.h"

#include "platform/foundation/Console.h"
#include "platform/ui/AlertHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

namespace platform::ui {

AlertView::AlertView(std::string title, std::string message, std::vector<std::string> buttonTitles,
                     ClickHandler onClick)
    : title_(std::move(title)),
      message_(std::move(message)),
      buttonTitles_(std::move(buttonTitles)),
      onClick_(std::move(onClick)),
      contentView_(std::make_shared<View>()) {}

int AlertView::addButton(std::string title) {
    buttonTitles_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

void AlertView::show() {
    if (isVisible()) return;
    // Empty when the alert is not owned by a std::shared_ptr; the host must hold it to keep it
    // alive, so the alert is refused here.
    std::shared_ptr<AlertView> self = weak_from_this().lock();
    if (!self) {
        platform::Console::log("UI: an alert must be made with std::make_shared to be shown");
        return;
    }
    AlertHost& host = Application::shared().alertHost();
    // Set before present, so the alert already counts as visible while the host shows it; showing
    // it again resets the index to -1.
    host_ = host.weak_from_this();
    dismissedButtonIndex_ = -1;
    host.present(std::move(self));
}

void AlertView::dismiss(int buttonIndex) {
    const std::shared_ptr<AlertHost> host = host_.lock();
    if (!host) return;
    // The host may hold the last reference to this alert.
    const std::shared_ptr<AlertView> keep = shared_from_this();
    // Cleared before the host's remove, so the alert is already hidden by then, and a second
    // dismiss stops at the expired host.
    host_.reset();
    dismissedButtonIndex_ = buttonIndex;
    host->remove(*this);
}

bool AlertView::click(int buttonIndex) {
    // The alert is held for the call because the handler or the dismiss may drop the last outside
    // reference to it.
    if (!isVisible() || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return false;
    const std::shared_ptr<AlertView> keep = shared_from_this();
    // If the handler dismisses the alert itself, its index stands: the dismiss below finds no host
    // and does nothing.
    if (onClick_) onClick_(*this, buttonIndex);
    dismiss(buttonIndex);
    return true;
}

}  // namespace platform::ui
