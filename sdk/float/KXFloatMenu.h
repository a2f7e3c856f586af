// KXFloatMenu: the row of menu items beside the floating button, on the side's stretchable
// background. Each item is an icon over a caption; a tap opens the item's business page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// One menu item: its pressed picture, shown behind the icon and caption while a touch that
// began on the item is over it, and its action on touch up inside.
class KXFloatMenuItem : public platform::ui::Button {
  public:
    // The pressed picture (stretchable, caps 1 and 1); none shows no pressed look.
    void setSelectedBackground(std::shared_ptr<const platform::ui::UiImage> image);
    bool isHighlighted() const { return highlighted_; }

    void touchesBegan(const platform::ui::Touch& touch) override;
    void touchesMoved(const platform::ui::Touch& touch) override;
    void touchesEnded(const platform::ui::Touch& touch) override;
    void touchesCancelled(const platform::ui::Touch& touch) override;

    std::shared_ptr<platform::ui::ImageView> iconView;
    std::shared_ptr<platform::ui::Label> titleView;
    std::shared_ptr<platform::ui::ImageView> selectedBackgroundView;

  protected:
    void didChangeBoundsSize() override;

  private:
    void setHighlighted(bool highlighted);

    bool highlighted_ = false;
};

class KXFloatMenu : public platform::ui::View {
  public:
    // direction 1: the button is on the right side. A zero item size counts as 50 x 50.
    KXFloatMenu(int direction, platform::ui::Size menuItemSize);
    void initFloatMenu();

    // The page opener: the business name's page, or empty when the project has none.
    static void setEntryUrlResolver(std::function<std::string(const std::string& business)> resolver);
    void onItemButtonTap(int tag);
    std::function<void()> onMenuItemButtonTap;

    const std::vector<std::string>& itemBusinessArray() const { return itemBusinessArray_; }
    const std::vector<std::shared_ptr<KXFloatMenuItem>>& items() const { return items_; }
    platform::ui::ImageView* backgroundImageView() const { return backgroundImageView_.get(); }

  private:
    int direction_;
    platform::ui::Size menuItemSize_;
    nlohmann::json m_menuConfig;
    std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
    std::vector<std::string> itemBusinessArray_;
    std::vector<std::shared_ptr<KXFloatMenuItem>> items_;
};
