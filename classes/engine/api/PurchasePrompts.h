// PurchasePrompts: where the purchase API shows what the player sees of a purchase: the
// one-button alerts and the loading overlay over the game view. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::ui {
class View;
}

class PurchasePrompts {
  public:
    // The overlay's text while a purchase or its verification runs.
    static constexpr const char* kLoadingText = "loading...";

    // An alert titled with the text, with the single button "确定".
    static void showMessage(std::string text);
    // The loading overlay with "loading..." over the game view.
    static void showLoading();
    // Hides the loading overlay, if one is up.
    static void hideLoading();

    // The view the overlay covers: by default the root view of the key window, which is
    // the game view once the shell has put it up (or the key window when it has no root).
    using ViewProvider = std::function<std::shared_ptr<platform::ui::View>()>;
    static void setViewProvider(ViewProvider provider);
};
