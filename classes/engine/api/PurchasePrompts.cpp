#include "classes/engine/api/PurchasePrompts.h"

#include <utility>

#include "platform/ui/ActivityOverlay.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

PurchasePrompts::ViewProvider& viewProvider() {
    static PurchasePrompts::ViewProvider provider;
    return provider;
}

platform::ui::ActivityOverlay& overlay() {
    static platform::ui::ActivityOverlay* overlay = new platform::ui::ActivityOverlay();
    return *overlay;
}

std::shared_ptr<platform::ui::View> gameView() {
    if (viewProvider()) return viewProvider()();
    platform::ui::Window* window = platform::ui::Application::shared().keyWindow();
    if (!window) return nullptr;
    if (platform::ui::View* root = window->rootView()) return root->shared_from_this();
    return window->shared_from_this();
}

}  // namespace

void PurchasePrompts::showMessage(std::string text) {
    auto alert = std::make_shared<platform::ui::AlertView>(std::move(text), std::string(),
                                                           std::vector<std::string>{"确定"});
    alert->show();
}

void PurchasePrompts::showLoading() {
    std::shared_ptr<platform::ui::View> view = gameView();
    if (!view) return;  // nothing on screen to cover
    overlay().show(view, kLoadingText);
}

void PurchasePrompts::hideLoading() {
    overlay().hide();
}

void PurchasePrompts::setViewProvider(ViewProvider provider) {
    viewProvider() = std::move(provider);
}
