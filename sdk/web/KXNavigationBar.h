// The SDK page's navigation bar: a coloured strip with a centred title and up to two buttons,
// drawn by the compositor. KXLeftBarButtonItem goes back a page and KXRightBarButtonItem leaves
// the SDK, unless the configuration names another action, which the page hears as the document
// event 'bridgeTopBtnClicked' with the detail {action}.
//
// A button of the "back" or "rect" shape shows the bundle's picture "button_back.png" or
// "button_bar.png" stretched as its background (the left cap keeps its size) and is as high as
// the picture (three quarters of it in landscape); its title is in the bold system font of 12
// points, and the back shape's title sits right of the arrow, 11 points from the right edge.
// A plain button has no picture: it is as high as its title's line (as is a shaped one whose
// picture is missing), so that the title shows and takes taps, centred up and down in the bar as
// the other buttons are.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
}

class KXBarButtonItem : public platform::ui::Button {
  public:
    enum ButtonType : int { kPlain = 0, kRect = 1, kBack = 2 };
    static constexpr double kTitleFontSize = 12;
    // The stretched pictures' fixed left caps.
    static constexpr double kBackImageLeftCap = 20;
    static constexpr double kBarImageLeftCap = 5;
    // The back shape's title, from the button's right edge.
    static constexpr double kBackTitleRightInset = 11;

    KXBarButtonItem(const std::string& title, int buttonType, std::string actionName);
    const std::string& actionName() const { return actionName_; }
    int buttonType() const { return buttonType_; }
    // The stretched background picture's file ("" for plain buttons), and its view (null when
    // the button has no picture).
    const std::string& imageName() const { return imageName_; }
    const std::shared_ptr<platform::ui::ImageView>& backgroundView() const { return background_; }
    virtual void onButtonClick() {}

    // Raises 'bridgeTopBtnClicked' with the action in the SDK page now shown.
    static void dispatchTopButtonEvent(const std::string& action);
    // The script that does it; the action is embedded as a JSON string literal.
    static std::string topButtonEventScript(const std::string& action);

  protected:
    // Taps call onButtonClick; set once the item is owned by a shared pointer.
    void connectAction();
    void didChangeBoundsSize() override;

  private:
    std::string actionName_;
    int buttonType_;
    std::string imageName_;
    std::shared_ptr<platform::ui::ImageView> background_;
    platform::ui::Size titleSize_;
};

class KXLeftBarButtonItem : public KXBarButtonItem {
  public:
    static std::shared_ptr<KXLeftBarButtonItem> make(const std::string& title, int buttonType, std::string action);
    using KXBarButtonItem::KXBarButtonItem;
    bool isDefaultAction() const { return actionName().empty() || actionName() == "backPage"; }
    void onButtonClick() override;
    void onBackPage();
};

class KXRightBarButtonItem : public KXBarButtonItem {
  public:
    static std::shared_ptr<KXRightBarButtonItem> make(const std::string& title, int buttonType, std::string action);
    using KXBarButtonItem::KXBarButtonItem;
    bool isDefaultAction() const { return actionName().empty() || actionName() == "backGame"; }
    void onButtonClick() override;
    void onBackGame();
};

struct KXNavigationItem {
    std::string title;
    std::shared_ptr<KXBarButtonItem> leftBarButtonItem;
    std::shared_ptr<KXBarButtonItem> rightBarButtonItem;
};

class KXNavigationBar : public platform::ui::View {
  public:
    explicit KXNavigationBar(const platform::ui::Rect& frame);

    // The shown item; popping takes it off (the bar is then empty).
    const std::optional<KXNavigationItem>& topItem() const { return item_; }
    std::optional<KXNavigationItem> popItem();
    void pushItem(KXNavigationItem item);

    const platform::ui::Color& tintColor() const { return backgroundColor(); }
    void setTintColor(const platform::ui::Color& color) { setBackgroundColor(color); }
    const platform::ui::Label& titleLabel() const { return *title_; }
    void setTitleColor(const platform::ui::Color& color) { title_->setTextColor(color); }

  protected:
    void didChangeBoundsSize() override { layout(); }

  private:
    void layout();

    std::optional<KXNavigationItem> item_;
    std::shared_ptr<platform::ui::Label> title_;
};
