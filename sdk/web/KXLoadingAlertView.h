// KXLoadingAlertView: a title-only alert with a large white spinner, shown while the SDK waits
// for a UI package update or for start-up. Showing and dismissing hop to the main run loop
// themselves, so any thread may call them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"

class KXLoadingAlertView : public std::enable_shared_from_this<KXLoadingAlertView> {
  public:
    // The spinner's side in points, and how far below the alert's middle its centre sits.
    static constexpr double kSpinnerSide = 37;
    static constexpr double kSpinnerDrop = 10;

    // Make with std::make_shared.
    explicit KXLoadingAlertView(std::optional<std::string> title);

    // Shows the alert, then makes the spinner (once), centres it and starts it.
    void show();
    // Takes the alert away and stops the spinner; nothing visible when it was never shown.
    void dismiss();

    platform::ui::AlertView& alert() { return *alert_; }
    // Null until the first show has run.
    platform::ui::ActivityIndicatorView* spinner() const { return spinner_.get(); }

  private:
    std::shared_ptr<platform::ui::AlertView> alert_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> spinner_;
};
