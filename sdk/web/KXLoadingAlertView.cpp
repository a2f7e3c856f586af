/*
 * Shows a title-only alert with a centred spinner. Both actions are posted to the main run loop
 * and hold the object only weakly, so work queued after it is destroyed is skipped.
 */
#include "sdk/web/KXLoadingAlertView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

using platform::ui::ActivityIndicatorView;

KXLoadingAlertView::KXLoadingAlertView(std::optional<std::string> title)
    : alert_(std::make_shared<platform::ui::AlertView>(title.value_or(std::string()), std::string())) {}

void KXLoadingAlertView::show() {
    // weak_from_this is empty when the object is not owned by a shared_ptr, and then the posted
    // work does nothing.
    std::weak_ptr<KXLoadingAlertView> weak = weak_from_this();
    platform::RunLoop::main().post([weak] {
        const auto self = weak.lock();
        if (!self) return;
        self->alert_->show();
        const std::shared_ptr<platform::ui::View>& content = self->alert_->contentView();
        if (!self->spinner_) {
            self->spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::WhiteLarge);
            self->spinner_->setBounds({0, 0, kSpinnerSide, kSpinnerSide});
            content->addSubview(self->spinner_);
        }
        // Re-centred on every show from the content view's current bounds, kSpinnerDrop points
        // below the middle.
        self->spinner_->setCenter({content->bounds().width() / 2, content->bounds().height() / 2 + kSpinnerDrop});
        self->spinner_->startAnimating();
    });
}

void KXLoadingAlertView::dismiss() {
    std::weak_ptr<KXLoadingAlertView> weak = weak_from_this();
    platform::RunLoop::main().post([weak] {
        const auto self = weak.lock();
        if (!self) return;
        self->alert_->dismiss(0);
        if (self->spinner_) self->spinner_->stopAnimating();
    });
}
