// The headless alert host: a list of shown alerts and a way to press their buttons.
#include "platform/ui/HeadlessAlertHost.h"

#include <algorithm>

#include "platform/ui/AlertView.h"

namespace platform::ui {

void HeadlessAlertHost::present(std::shared_ptr<AlertView> alert) {
    if (alert && std::find(shown_.begin(), shown_.end(), alert) == shown_.end())
        shown_.push_back(std::move(alert));
}

void HeadlessAlertHost::remove(const AlertView& alert) {
    auto at = std::find_if(shown_.begin(), shown_.end(), [&](const auto& a) { return a.get() == &alert; });
    if (at == shown_.end()) return;
    // Erase first, destroy after: the alert may be destroyed with its last reference.
    std::shared_ptr<AlertView> last = std::move(*at);
    shown_.erase(at);
}

bool HeadlessAlertHost::clickButton(int buttonIndex) {
    // Held, so the alert outlives its own click even when the host lets it go.
    const std::shared_ptr<AlertView> alert = shown_.empty() ? nullptr : shown_.back();
    return alert && alert->click(buttonIndex);
}

bool HeadlessAlertHost::clickButton(std::string_view title) {
    AlertView* alert = topAlert();
    if (alert == nullptr) return false;
    const auto& titles = alert->buttonTitles();
    auto at = std::find(titles.begin(), titles.end(), title);
    return at != titles.end() && clickButton(static_cast<int>(at - titles.begin()));
}

}  // namespace platform::ui
