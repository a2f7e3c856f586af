// The SDK page's bottom tab bar: items in a row, one of them selected, drawn by the
// compositor. Each item shows its picture (the selected one while selected) above its title;
// an item whose picture is missing shows its title alone. A tapped item is selected and handed
// to the bar's delegate.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
}

class KXTabBarItem : public platform::ui::Button {
  public:
    static constexpr double kTitleFontSize = 10;
    // The tallest picture shown; a taller one is scaled down to it.
    static constexpr double kMostIconHeight = 30;

    // The pictures are files (read once and kept), "" for none.
    KXTabBarItem(const std::string& title, std::string defaultImage, std::string selectedImage, int tag);
    // The picture shown now: the selected one while selected.
    const std::string& imagePath() const { return selected_ ? selectedImage_ : defaultImage_; }
    // The view that shows it (hidden when the picture is missing).
    const std::shared_ptr<platform::ui::ImageView>& iconView() const { return icon_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

  protected:
    void didChangeBoundsSize() override { layout(); }

  private:
    void showIcon();
    void layout();

    std::string defaultImage_, selectedImage_;
    bool selected_ = false;
    std::shared_ptr<platform::ui::ImageView> icon_;
};

class KXTabBar : public platform::ui::View {
  public:
    using Delegate = std::function<void(const std::shared_ptr<KXTabBarItem>&)>;

    explicit KXTabBar(const platform::ui::Rect& frame);
    const std::vector<std::shared_ptr<KXTabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<KXTabBarItem>> items);
    const std::shared_ptr<KXTabBarItem>& selectedItem() const { return selected_; }
    void setSelectedItem(const std::shared_ptr<KXTabBarItem>& item);
    void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }
    // A tap on an item.
    void selectItem(const std::shared_ptr<KXTabBarItem>& item);

  protected:
    void didChangeBoundsSize() override { layout(); }

  private:
    void layout();

    std::vector<std::shared_ptr<KXTabBarItem>> items_;
    std::shared_ptr<KXTabBarItem> selected_;
    Delegate delegate_;
};
