// KXFloatViewController: the floating window's root controller. Its view holds the button
// (tag 1) and, while the menu is out, the menu's clipping container (tag 2) behind it.
#pragma once

#include <functional>
#include <memory>

#include "sdk/float/KXFloatButton.h"
#include "sdk/float/KXFloatMenu.h"
#include "sdk/web/KXWindowBaseRootViewController.h"

class KXFloatViewController : public KXWindowBaseRootViewController {
  public:
    static constexpr int kButtonTag = 1;
    static constexpr int kMenuTag = 2;

    // A zero view size counts as 50 x 50; direction 1: the button is on the right side.
    KXFloatViewController(platform::ui::Size viewSize, int direction);

    void addFloatMenuWithDirection(bool right);
    // The menu's item taps, passed on to the window.
    std::function<void()> onMenuButtonTap;
    void removeFloatMenu();

    const std::shared_ptr<KXFloatButton>& floatButton() const { return m_floatButton; }
    const std::shared_ptr<platform::ui::View>& menuView() const { return menuView_; }
    const std::shared_ptr<KXFloatMenu>& menu() const { return menu_; }
    double menuViewWidth() const { return menuViewWidth_; }
    platform::ui::Size viewSize() const { return viewSize_; }

  protected:
    void viewDidLoad() override;

  private:
    platform::ui::Size viewSize_;
    int direction_;
    std::shared_ptr<KXFloatButton> m_floatButton;
    std::shared_ptr<platform::ui::View> menuView_;
    std::shared_ptr<KXFloatMenu> menu_;
    double menuViewWidth_ = 0;
};
