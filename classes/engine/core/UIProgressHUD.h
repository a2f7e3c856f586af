// UIProgressHUD: the engine's loading overlay over one view: a half-transparent black
// backdrop (tag 9999) with a large white spinner and a line of text. Showing it again
// replaces the backdrop it showed before, so one hide always clears the view.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ActivityOverlay.h"

namespace platform::ui {
class View;
}

class UIProgressHUD {
  public:
    // An overlay bound to the view it is to cover (not kept alive by it).
    explicit UIProgressHUD(const std::shared_ptr<platform::ui::View>& view);

    void setText(std::string text) { showText = std::move(text); }
    const std::string& text() const { return showText; }
    std::shared_ptr<platform::ui::View> getSelfView() const { return selfView.lock(); }
    void setSelfView(const std::shared_ptr<platform::ui::View>& view) { selfView = view; }

    // true: showWaiting over the bound view; false: hideWaiting.
    void show(bool visible);
    void showWaiting(const std::shared_ptr<platform::ui::View>& view);
    void hideWaiting();
    bool isShowing() const { return overlay.isShowing(); }

  private:
    std::weak_ptr<platform::ui::View> selfView;
    std::string showText;
    platform::ui::ActivityOverlay overlay;
};
