/*
 * Builds the floating window's content. The button is added when the view loads. On request, a
 * clipping container holding a fresh menu goes in behind the button, so the button is always drawn
 * on top. The container starts with zero width, and the window widens it to menuViewWidth to
 * reveal the menu. removeFloatMenu drops both, and the next addFloatMenuWithDirection builds them
 * again.
 */
#include "sdk/float/KXFloatViewController.h"

KXFloatViewController::KXFloatViewController(platform::ui::Size viewSize, int direction)
    : viewSize_(viewSize.width == 0 && viewSize.height == 0 ? platform::ui::Size{50, 50} : viewSize),
      direction_(direction) {}

void KXFloatViewController::viewDidLoad() {
    view()->setFrame({view()->frame().origin, viewSize_});
    m_floatButton = std::make_shared<KXFloatButton>();
    m_floatButton->setTag(kButtonTag);
    m_floatButton->initFloatButton();
    view()->addSubview(m_floatButton);
}

void KXFloatViewController::addFloatMenuWithDirection(bool right) {
    direction_ = right ? 1 : 0;
    if (!menuView_) {
        menuView_ = std::make_shared<platform::ui::View>();
        menuView_->setClipsToBounds(true);
    }
    // The menu gets the view's size as its item size, which the constructor has already turned
    // from zero into 50 x 50.
    menu_ = std::make_shared<KXFloatMenu>(direction_, viewSize_);
    menu_->initFloatMenu();
    // The menu is owned by this controller, so its callback holds the controller weakly to avoid a
    // reference cycle.
    std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
    menu_->onMenuItemButtonTap = [weak] {
        auto self = std::static_pointer_cast<KXFloatViewController>(weak.lock());
        if (self && self->onMenuButtonTap) self->onMenuButtonTap();
    };
    menuView_->addSubview(menu_);
    menuView_->setTag(kMenuTag);
    menuViewWidth_ = menu_->frame().width();
    view()->insertSubviewBelow(menuView_, m_floatButton.get());
    const platform::ui::Rect bounds = view()->bounds();
    // The container starts collapsed at the view's origin with the menu's height. Because it
    // clips, nothing of the menu shows until its width is set.
    menuView_->setFrame({bounds.origin.x, bounds.origin.y, 0, menu_->frame().height()});
}

void KXFloatViewController::removeFloatMenu() {
    if (menuView_) menuView_->removeFromSuperview();
    menuView_.reset();
    menu_.reset();
}
