#include "sdk/web/KXTabBar.h"

#include "platform/ui/Color.h"
#include "platform/ui/Label.h"

namespace {

const platform::ui::Color kSelectedTint{0, 0.48, 1, 1};
const platform::ui::Color kTint{0.6, 0.6, 0.6, 1};

}  // namespace

KXTabBarItem::KXTabBarItem(const std::string& title, std::string defaultImage, std::string selectedImage, int tag)
    : defaultImage_(std::move(defaultImage)), selectedImage_(std::move(selectedImage)) {
    setTitle(title);
    setTag(tag);
    titleLabel().setFontSize(10);
    titleLabel().setTextColor(kTint);
}

void KXTabBarItem::setSelected(bool selected) {
    selected_ = selected;
    titleLabel().setTextColor(selected ? kSelectedTint : kTint);
}

KXTabBar::KXTabBar(const platform::ui::Rect& frame) : View(frame) {
    setBackgroundColor({0.97, 0.97, 0.97, 1});
}

void KXTabBar::setItems(std::vector<std::shared_ptr<KXTabBarItem>> items) {
    for (const auto& item : items_) item->removeFromSuperview();
    items_ = std::move(items);
    selected_.reset();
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
    if (items_.empty()) return;
    const double w = bounds().width() / static_cast<double>(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i]->setFrame({w * static_cast<double>(i), 0, w, bounds().height()});
}
