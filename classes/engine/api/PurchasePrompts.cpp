/*
 * Routes purchase alerts and the loading overlay to OrvelAPI. The view to cover comes from the
 * injected provider when one is set, and otherwise from the key window. The provider is held in a
 * function-local static that setViewProvider replaces.
 */
#include "classes/engine/api/PurchasePrompts.h"

#include <utility>

#include "classes/engine/core/OrvelAPI.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

PurchasePrompts::ViewProvider& viewProvider() {
    static PurchasePrompts::ViewProvider provider;
    return provider;
}

std::shared_ptr<platform::ui::View> gameView() {
    if (viewProvider()) return viewProvider()();
    platform::ui::Window* window = platform::ui::Application::shared().keyWindow();
    if (!window) return nullptr;
    // shared_from_this needs the view to already be owned by a shared_ptr.
    if (platform::ui::View* root = window->rootView()) return root->shared_from_this();
    return window->shared_from_this();
}

}  // namespace

void PurchasePrompts::showMessage(std::string text) {
    OrvelAPI::showMessageView(std::move(text));
}

void PurchasePrompts::showLoading() {
    std::shared_ptr<platform::ui::View> view = gameView();
    if (!view) return;  // nothing on screen to cover
    OrvelAPI::showProgress(kLoadingText, view);
}

void PurchasePrompts::hideLoading() {
    OrvelAPI::hideProgress();
}

void PurchasePrompts::setViewProvider(ViewProvider provider) {
    viewProvider() = std::move(provider);
}
