/*
 * Shows or hides a platform activity overlay over a weakly held view; showing over a view that is
 * already gone does nothing.
 */
#include "classes/engine/core/UIProgressHUD.h"

#include "platform/ui/View.h"

UIProgressHUD::UIProgressHUD(const std::shared_ptr<platform::ui::View>& view) : selfView(view) {}

void UIProgressHUD::show(bool visible) {
    if (visible) {
        showWaiting(selfView.lock());
    } else {
        hideWaiting();
    }
}

void UIProgressHUD::showWaiting(const std::shared_ptr<platform::ui::View>& view) {
    if (!view) return;
    overlay.show(view, showText);
}

void UIProgressHUD::hideWaiting() {
    overlay.hide();
}
