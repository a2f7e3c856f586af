// KXFloatWindow: the floating button's window, above the game and below the SDK's pages and
// the tip banner. It starts where the game's position setting (or the position saved in the
// same orientation) puts it, follows drags of its button, docks at the nearer side edge and
// remembers where, and grows to hold the menu beside the button. Its frame is locked: only
// its own operations move or resize it (centre moves are not frame changes).
//
// While the menu is out the button keeps its place on the screen: on the right side it keeps
// its right margin, on the left its left margin. Opening or closing the menu first ends a dock
// under way at the edge (remembered there), so the menu opens beside the docked button.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/ui/Window.h"
#include "sdk/float/KXFloatButton.h"

class KXFloatViewController;
namespace platform::ui {
class ViewAnimation;
}

class KXFloatWindow : public platform::ui::Window {
  public:
    static constexpr double kLevel = platform::ui::kWindowLevelNormal + 2;
    static constexpr const char* kPositionKey = "kx_user_default_key_float_button_position";
    static constexpr double kAnimationSeconds = 0.2;

    KXFloatWindow();
    // Builds the window and starts following the status bar's turns; call once after
    // make_shared.
    void initView();

    void setFrame(const platform::ui::Rect& frame) override;
    platform::ui::Rect frameWithStart(double startX, double startY, double width, double height);
    bool isInRightSide() const;
    void onMainButtonTapWithState(int state);
    void onMainButtonDrag(KXFloatButton::DragPhase phase, platform::ui::Point translation);
    // A menu item was tapped: said on the console.
    void onMenuButtonTap();
    void dockWindow();
    void slideInMenu();
    void slideOutMenu();
    void removeMenu();
    // Applies the status bar's orientation (ignored when the SDK's settings refuse it).
    void onOrientation();
    // Start and stop following the status bar's turns (followed from initView on).
    void addOrientationNotification();
    void removeOrientationNotification();

    bool isLock() const { return isLock_; }
    int floatButtonState() const { return floatButtonState_; }
    const nlohmann::json& windowConfig() const { return windowConfig_; }
    KXFloatViewController* rootFloatViewController() const { return m_rootFloatViewController.get(); }

  private:
    void loadWindowConfig();
    void unlockedSetFrame(const platform::ui::Rect& frame);
    // The side of the window's centre as the frame lies for interface orientation o.
    bool isInRightSide(int o) const;
    void shrink();
    // Places the button at its side's margin after the root view changed size.
    void keepButtonOnItsSide(bool right);
    // A dock under way ends at once at its target, remembered there when `save` (as the dock's
    // own end would) and not otherwise; false when none was under way.
    bool finishDock(bool save);

    bool isLock_ = true;
    nlohmann::json windowConfig_;
    int floatButtonState_ = 0;
    bool menuOnRight_ = false;
    std::shared_ptr<KXFloatViewController> m_rootFloatViewController;
    int m_lastOrientation = 0;
    // The dock under way, and the centre it takes the window to (laid out for the
    // orientation it began in).
    std::weak_ptr<platform::ui::ViewAnimation> dock_;
    platform::ui::Point dockTarget_;
};
