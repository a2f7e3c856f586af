// KXTipsView: one tip banner, a band at the top of the tips window: a stretchable background,
// the optional game icon, the text with its first "#word#" highlighted, and at the right the
// close image or, on the welcome banners, the cancel-login button. Both buttons act on touch
// down, with a touch area larger than their frame. Taps on the banner and on its buttons
// reach the delegate on the next pass of the main run loop, after the touch handling.
// Main thread only; made with std::make_shared and then build().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "sdk/tips/KXTipsModel.h"
#include "sdk/tips/KXTipsText.h"

class KXTipsView;
class KXTipsWindow;

class KXTipsViewDelegate {
  public:
    virtual ~KXTipsViewDelegate() = default;
    virtual void onShowFinished(KXTipsView&) {}
    virtual void onButtonTap(KXTipsView&) {}
    virtual void onTap(KXTipsView&) {}
};

// A colour from 0xAARRGGBB; a value without an alpha byte is fully transparent.
platform::ui::Color colorWithHexValue(uint32_t value);

// A button acting on touch down, whose touch area may be enlarged beyond its bounds.
class KXTipsButton : public platform::ui::Button {
  public:
    void setEnlargeEdge(double top, double right, double bottom, double left);
    // The bounds grown by the four margins when they are set, else the bounds.
    platform::ui::Rect enlargedRect() const;
    bool pointInside(platform::ui::Point p) override;
    platform::ui::View* hitTest(platform::ui::Point p) override;
    void touchesBegan(const platform::ui::Touch&) override { sendAction(); }
    void touchesEnded(const platform::ui::Touch&) override {}

    // Optional picture drawn in the button (the close image).
    std::shared_ptr<platform::ui::ImageView> imageView;
    std::shared_ptr<platform::ui::ImageView> backgroundView;

  private:
    std::optional<std::array<double, 4>> enlarge_;  // top, right, bottom, left
};

// The banner's label: the text with its highlighted range drawn in the highlight colour with
// a thick underline.
class KXTipsLabel : public platform::ui::Label {
  public:
    std::optional<KXTipsText::Range> highlight;
    platform::ui::Color highlightColor = colorWithHexValue(0xFFFD7B35);
    int underlineStyle = 2;

    std::optional<Highlight> textHighlight() const override {
        if (!highlight) return std::nullopt;
        return Highlight{highlight->start, highlight->length, highlightColor, underlineStyle != 0};
    }
};

class KXTipsView : public platform::ui::View {
  public:
    static constexpr int32_t kWelcomeType = 101;
    static constexpr const char* kBackgroundImage = "tipsBackground.9.png";
    static constexpr const char* kIconImage = "tipsGameIcon.png";
    static constexpr const char* kCloseImage = "tipsClose.png";
    static constexpr const char* kButtonImage = "tips_button.9.png";
    static constexpr const char* kCancelLoginTitle = "取消登录";

    // Builds the banner for the text (with its marks), duration, window, delegate and type.
    void build(std::string content, float duration, std::shared_ptr<KXTipsWindow> window,
               std::weak_ptr<KXTipsViewDelegate> delegate, int32_t type, bool isNeedButton);
    // The same from a stored message (its content and display time).
    void build(const KXTipsModel& model, std::shared_ptr<KXTipsWindow> window,
               std::weak_ptr<KXTipsViewDelegate> delegate, int32_t type, bool isNeedButton = true);
    // Changes a shown banner in place: plain text, new duration, type and button; same height.
    void updateWithTipsModel(const KXTipsModel& model, int32_t type, bool isNeedButton);
    // Lays the parts out; the banner's height.
    double updateHeightOfMessageView();

    const std::string& content() const { return content_; }
    float duration() const { return duration_; }
    int32_t type() const { return type_; }
    bool isNeedButton() const { return isNeedButton_; }
    const std::optional<KXTipsModel>& tipsModel() const { return tipsModel_; }
    const std::shared_ptr<KXTipsWindow>& tipsWindow() const { return window_; }
    KXTipsLabel* contentLabel() const { return contentLabel_.get(); }
    KXTipsButton* button() const { return button_.get(); }
    platform::ui::ImageView* iconImageView() const { return iconImageView_.get(); }
    platform::ui::ImageView* backgroundImageView() const { return backgroundImageView_.get(); }
    double textSpaceLeft() const { return textSpaceLeft_; }
    double textSpaceRight() const { return textSpaceRight_; }

    // A tap or swipe-up on the banner outside its button.
    void onTapped();
    void buttonTapped();

    void touchesBegan(const platform::ui::Touch& touch) override;
    void touchesMoved(const platform::ui::Touch&) override {}
    void touchesEnded(const platform::ui::Touch&) override;
    void touchesCancelled(const platform::ui::Touch&) override { touchStart_.reset(); }

  private:
    // Runs fn with the delegate and this banner on the next pass, if both are still there.
    void postToDelegate(std::function<void(KXTipsViewDelegate&, KXTipsView&)> fn);

    std::string content_;
    float duration_ = 0;
    std::shared_ptr<KXTipsWindow> window_;
    std::weak_ptr<KXTipsViewDelegate> delegate_;
    int32_t type_ = 0;
    bool isNeedButton_ = false;
    std::optional<KXTipsModel> tipsModel_;
    double textSpaceLeft_ = 15;
    double textSpaceRight_ = 0;
    std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
    std::shared_ptr<platform::ui::ImageView> iconImageView_;
    std::shared_ptr<KXTipsLabel> contentLabel_;
    std::shared_ptr<KXTipsButton> button_;
    std::optional<platform::ui::Point> touchStart_;
};
