/*
 * Builds the bottom tab bar's items and lays them out. Each item is a button with an image view
 * over its title: showIcon loads the picture for the current selection state from its path, hides
 * the view when there is no path or no image, and layout then either centres the title alone or
 * stacks the scaled picture above it. The bar owns its items, splits its width evenly among them
 * and keeps one selected item whose state it flips. A tap reaches selectItem through an action
 * that holds only weak references, and selectItem selects the item and then calls the delegate.
 */
#include "sdk/web/KXTabBar.h"

#include <algorithm>

#include "platform/ui/Color.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

const platform::ui::Color kSelectedTint{0, 0.48, 1, 1};
const platform::ui::Color kTint{0.6, 0.6, 0.6, 1};
// The title's line at the item's foot, and the gaps above and below the picture.
constexpr double kTitleLine = KXTabBarItem::kTitleFontSize + 2;
constexpr double kTitleBottom = 2;
constexpr double kIconTop = 3;

}  // namespace

KXTabBarItem::KXTabBarItem(const std::string& title, std::string defaultImage, std::string selectedImage, int tag)
    : defaultImage_(std::move(defaultImage)),
      selectedImage_(std::move(selectedImage)),
      icon_(std::make_shared<platform::ui::ImageView>()) {
    setTitle(title);
    setTag(tag);
    titleLabel().setFontSize(kTitleFontSize);
    titleLabel().setTextColor(kTint);
    icon_->setUserInteractionEnabled(false);
    addSubview(icon_);
    // Loads the picture once at construction, so the first layout already knows whether a picture
    // is shown.
    showIcon();
}

void KXTabBarItem::setSelected(bool selected) {
    // selected_ must be set before showIcon, because imagePath picks the picture from it.
    selected_ = selected;
    titleLabel().setTextColor(selected ? kSelectedTint : kTint);
    showIcon();
}

void KXTabBarItem::showIcon() {
    const std::string& path = imagePath();
    icon_->setImage(path.empty() ? nullptr : platform::ui::loadUiImage(path));
    // A path that yields no image, such as a missing file, hides the view, and layout then centres
    // the title alone.
    icon_->setHidden(icon_->image() == nullptr);
    layout();
}

void KXTabBarItem::layout() {
    const double w = bounds().width(), h = bounds().height();
    if (!icon_ || icon_->isHidden()) {
        // The title alone, in the middle.
        titleLabel().setFrame({0, (h - kTitleLine) / 2, w, kTitleLine});
        return;
    }
    titleLabel().setFrame({0, h - kTitleBottom - kTitleLine, w, kTitleLine});
    // The picture at its own size in points, scaled down (keeping its shape) to fit above the title.
    const platform::ui::Size size = icon_->image()->size();
    // Worked through with a height of 49 and a 12-point title line: the title sits at y 35, room
    // is min(30, 32) = 30, a 60x60 picture in an 80-wide item scales by 0.5 to 30x30 and lands at
    // x 25, y 3.
    const double room = std::max(0.0, std::min(kMostIconHeight, h - kIconTop - kTitleBottom - kTitleLine));
    const double scale = std::min({1.0, room / std::max(size.height, 1.0), w / std::max(size.width, 1.0)});
    const double iconW = size.width * scale, iconH = size.height * scale;
    icon_->setFrame({(w - iconW) / 2, kIconTop + (room - iconH) / 2, iconW, iconH});
}

KXTabBar::KXTabBar(const platform::ui::Rect& frame) : View(frame) {
    setBackgroundColor({0.97, 0.97, 0.97, 1});
}

void KXTabBar::setItems(std::vector<std::shared_ptr<KXTabBarItem>> items) {
    // Old items leave the view tree before the list is replaced, or they would stay on screen.
    for (const auto& item : items_) item->removeFromSuperview();
    items_ = std::move(items);
    // The old selected item is not in the new list, so the selection is cleared without unmarking
    // it.
    selected_.reset();
    // Each item owns its action, so the action captures weak references: strong ones to the item
    // or the bar would keep both alive. The cast assumes the locked view is this bar.
    std::weak_ptr<platform::ui::View> weakBar = weak_from_this();
    for (const auto& item : items_) {
        addSubview(item);
        std::weak_ptr<KXTabBarItem> weakItem = item;
        item->setAction([weakBar, weakItem] {
            auto bar = std::static_pointer_cast<KXTabBar>(weakBar.lock());
            if (auto tapped = weakItem.lock(); bar && tapped) bar->selectItem(tapped);
        });
    }
    layout();
}

// Unlike selectItem, this never calls the delegate; a null item clears the selection.
void KXTabBar::setSelectedItem(const std::shared_ptr<KXTabBarItem>& item) {
    if (selected_) selected_->setSelected(false);
    selected_ = item;
    if (selected_) selected_->setSelected(true);
}

void KXTabBar::selectItem(const std::shared_ptr<KXTabBarItem>& item) {
    setSelectedItem(item);
    if (delegate_) delegate_(item);
}

void KXTabBar::layout() {
    // Returning on an empty list avoids dividing by zero.
    if (items_.empty()) return;
    // Equal widths: 375 points and 4 items give 93.75 each, so the third item starts at x 187.5.
    const double w = bounds().width() / static_cast<double>(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i]->setFrame({w * static_cast<double>(i), 0, w, bounds().height()});
}
