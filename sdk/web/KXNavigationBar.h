// The SDK page's navigation bar: a coloured strip with a centred title and up to two buttons,
// drawn by the compositor. KXLeftBarButtonItem goes back a page and KXRightBarButtonItem leaves
// the SDK, unless the configuration names another action, which the page hears as the document
// event 'bridgeTopBtnClicked' with the detail {action}.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class KXBarButtonItem : public platform::ui::Button {
  public:
    enum ButtonType : int { kPlain = 0, kRect = 1, kBack = 2 };
    static constexpr double kTitleFontSize = 12;

    KXBarButtonItem(const std::string& title, int buttonType, std::string actionName);
    const std::string& actionName() const { return actionName_; }
    int buttonType() const { return buttonType_; }
    // The stretched background picture's file ("" for plain buttons).
    const std::string& imageName() const { return imageName_; }
    virtual void onButtonClick() {}

    // Raises 'bridgeTopBtnClicked' with the action in the SDK page now shown.
    static void dispatchTopButtonEvent(const std::string& action);
    // The script that does it; the action is embedded as a JSON string literal.
    static std::string topButtonEventScript(const std::string& action);

  protected:
    // Taps call onButtonClick; set once the item is owned by a shared pointer.
    void connectAction();

  private:
    std::string actionName_;
    int buttonType_;
    std::string imageName_;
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
