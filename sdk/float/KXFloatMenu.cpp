/*
 * Builds the floating menu as a horizontal row of items from float_menu.json's menuItems, all
 * inside a stretched background image. Each item's 1-based tag indexes itemBusinessArray_. A tap
 * resolves that business string through one process-wide resolver into a page, then announces
 * kMenuItemEnter. Items show their selected background only while highlighted.
 */
#include "sdk/float/KXFloatMenu.h"

#include <mutex>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/float/KXFloatButton.h"
#include "sdk/float/KXFloatConfig.h"
#include "sdk/tips/KXTipsPageHooks.h"

namespace {

std::mutex& resolverMutex() {
    static std::mutex mutex;
    return mutex;
}

// Set once through setEntryUrlResolver and read on each tap. It is copied under the mutex and
// called outside it.
std::function<std::string(const std::string&)>& resolver() {
    static std::function<std::string(const std::string&)> resolve;
    return resolve;
}

}  // namespace

void KXFloatMenuItem::setSelectedBackground(std::shared_ptr<const platform::ui::UiImage> image) {
    // Replacing the image removes the old background view first. A null image leaves the item with
    // none.
    if (selectedBackgroundView) selectedBackgroundView->removeFromSuperview();
    selectedBackgroundView.reset();
    if (!image) return;
    selectedBackgroundView = std::make_shared<platform::ui::ImageView>(std::move(image));
    selectedBackgroundView->setCaps(1, 1);
    selectedBackgroundView->setUserInteractionEnabled(false);
    selectedBackgroundView->setFrame(bounds());
    selectedBackgroundView->setHidden(!highlighted_);
    // Index 0 keeps it behind the icon and title.
    insertSubview(selectedBackgroundView, 0);
}

void KXFloatMenuItem::didChangeBoundsSize() {
    Button::didChangeBoundsSize();
    // Keeps the background covering the item after a resize.
    if (selectedBackgroundView) selectedBackgroundView->setFrame(bounds());
}

void KXFloatMenuItem::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    if (selectedBackgroundView) selectedBackgroundView->setHidden(!highlighted);
}

void KXFloatMenuItem::touchesBegan(const platform::ui::Touch&) {
    setHighlighted(true);
}

void KXFloatMenuItem::touchesMoved(const platform::ui::Touch& touch) {
    // The highlight follows whether the finger is still inside the item.
    setHighlighted(pointInside(touch.locationInView(this)));
}

void KXFloatMenuItem::touchesEnded(const platform::ui::Touch& touch) {
    setHighlighted(false);
    Button::touchesEnded(touch);
}

void KXFloatMenuItem::touchesCancelled(const platform::ui::Touch&) {
    setHighlighted(false);
}

void KXFloatMenu::setEntryUrlResolver(std::function<std::string(const std::string& business)> resolve) {
    std::lock_guard lock(resolverMutex());
    resolver() = std::move(resolve);
}

KXFloatMenu::KXFloatMenu(int direction, platform::ui::Size menuItemSize)
    : direction_(direction),
      menuItemSize_(menuItemSize.width == 0 && menuItemSize.height == 0 ? platform::ui::Size{50, 50} : menuItemSize) {
    m_menuConfig = KXFloatConfig::load("float_menu.json");
}

void KXFloatMenu::initFloatMenu() {
    backgroundImageView_ = std::make_shared<platform::ui::ImageView>(
        KXFloatConfig::image(m_menuConfig, direction_ == 1 ? "rightBackgroundImage" : "leftBackgroundImage"));
    backgroundImageView_->setCaps(17, 7);
    const auto list = m_menuConfig.is_object() ? m_menuConfig.find("menuItems") : m_menuConfig.end();
    // Without an array of items, it returns before sizing itself or adding the background.
    if (!m_menuConfig.is_object() || list == m_menuConfig.end() || !list->is_array()) return;
    const bool many = list->size() > 4;
    double iw = menuItemSize_.width;
    const double ih = menuItemSize_.height;
    // Example: five items of width 50 shrink to 45. Their margins are scaled by the same 0.9
    // below.
    if (many && iw >= 50) iw *= 0.9;
    double x = direction_ == 1 ? 7 : 17;
    int made = 0;
    for (const nlohmann::json& entry : *list) {
        if (!entry.is_object()) continue;
        double ml = KXFloatConfig::number(entry, "marginLeft"), mr = KXFloatConfig::number(entry, "marginRight");
        if (many && iw >= 50) {
            ml *= 0.9;
            mr *= 0.9;
        }
        const auto icon = KXFloatConfig::image(entry, "defaultIcon");
        const double icw = iw - ml - mr;
        // A missing icon has no size: no height rather than a division by zero.
        const double ich = icon && icon->width > 0 ? icon->height * icw / icon->width : 0;
        const double lh = ich / 1.5;
        const double gap = (ih - ich - lh) / 3;
        auto item = std::make_shared<KXFloatMenuItem>();
        item->iconView = std::make_shared<platform::ui::ImageView>(icon);
        item->iconView->setFrame({ml, gap, icw, ich});
        item->titleView = std::make_shared<platform::ui::Label>(platform::ui::Rect(0, 2 * gap + ich, iw, lh));
        item->titleView->setText(entry.contains("title") && entry["title"].is_string() ? entry["title"].get<std::string>()
                                                                                      : std::string());
        item->titleView->setFontSize(KXFloatConfig::number(entry, "titleFontSize"));
        item->titleView->setBold(true);
        item->titleView->setTextColor(platform::ui::Color::white());
        item->setFrame({x, 0, iw, ih});
        item->setSelectedBackground(KXFloatConfig::image(entry, "selectedBackgroundIcon"));
        // Non-object entries are skipped without taking a tag. Tag n therefore always matches
        // itemBusinessArray_ entry n-1.
        item->setTag(made + 1);
        std::string business;
        if (entry.contains("action") && entry["action"].is_object() && entry["action"].contains("business") &&
            entry["action"]["business"].is_string())
            business = entry["action"]["business"].get<std::string>();
        // Stored even when empty, so the indices stay aligned with the tags.
        itemBusinessArray_.push_back(business);
        std::weak_ptr<View> weak = weak_from_this();
        const int tag = made + 1;
        // Held weakly, so an item's action does not keep the menu alive.
        item->setAction([weak, tag] {
            if (auto self = std::static_pointer_cast<KXFloatMenu>(weak.lock())) self->onItemButtonTap(tag);
        });
        item->addSubview(item->iconView);
        item->addSubview(item->titleView);
        backgroundImageView_->addSubview(item);
        items_.push_back(item);
        x += iw;
        ++made;
    }
    // Width is the items plus padding of 17 and 7. Example: four items of 50 give 224.
    const platform::ui::Rect own(frame().origin, {iw * made + 17 + 7, ih});
    setFrame(own);
    backgroundImageView_->setFrame(own);
    backgroundImageView_->setUserInteractionEnabled(true);
    addSubview(backgroundImageView_);
}

void KXFloatMenu::onItemButtonTap(int tag) {
    const std::string business =
        tag >= 1 && static_cast<size_t>(tag) <= itemBusinessArray_.size() ? itemBusinessArray_[tag - 1] : std::string();
    std::function<std::string(const std::string&)> resolve;
    {
        std::lock_guard lock(resolverMutex());
        resolve = resolver();
    }
    // A page opens only when the business is non-empty, a resolver is set and it returns a
    // non-empty path.
    const std::string page = !business.empty() && resolve ? resolve(business) : std::string();
    if (!page.empty()) {
        KXSharedInstance& shared = KXSharedInstance::sharedIns();
        shared.setCurrBusinessName(business);
        shared.setCurrShowNodeType(KXSharedInstance::kNodeBusiness);
        // KXFloatButton collapses itself on the next run-loop pass after this post.
        platform::NotificationCenter::defaultCenter().post(KXFloatButton::kMenuItemEnter);
        const KXTipsPageHooks pages = KXTipsPageHooks::current();
        if (pages.presentPage) pages.presentPage(page);
    }
    // Called after every tap, whether or not a page opened.
    if (onMenuItemButtonTap) onMenuItemButtonTap();
}
