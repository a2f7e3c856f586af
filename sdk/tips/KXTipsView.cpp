/*
 * Builds and lays out one tip banner and turns its touches into delegate calls. build() stores the
 * inputs, adds the background, the optional icon, the label and a type-dependent button, then
 * calls updateHeightOfMessageView() to size everything and places the banner at alpha 0 just above
 * its window's top edge. updateWithTipsModel() swaps the text and button state without rebuilding.
 * Taps on the banner and on its button both go through postToDelegate(), which holds the view and
 * the delegate weakly and runs the callback only if both still exist.
 */
#include "sdk/tips/KXTipsView.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageLoading.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/tips/KXTipsWindow.h"
#include "sdk/web/KXUIUtil.h"

using platform::ui::ImageView;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

// Half away from zero, as the banner's centres are rounded.
double roundHalfAway(double value) {
    return std::round(value);
}

std::shared_ptr<const platform::ui::UiImage> bundleImage(const char* name) {
    return platform::ui::loadUiImage(sdk::bundleDirectory() / name);
}

}  // namespace

// Each byte is scaled to 0..1 with alpha from bits 24-31; for example, 0xFFFD7B35 gives alpha 1.0,
// red 253/255, green 123/255 and blue 53/255.
platform::ui::Color colorWithHexValue(uint32_t value) {
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
            ((value >> 24) & 0xFF) / 255.0};
}

void KXTipsButton::setEnlargeEdge(double top, double right, double bottom, double left) {
    enlarge_ = std::array<double, 4>{top, right, bottom, left};
}

// With bounds 80x32 at the origin and margins top 20, right 20, bottom 0, left 10, the result is
// origin (-10, -20) and size 110x52.
Rect KXTipsButton::enlargedRect() const {
    const Rect b = bounds();
    if (!enlarge_) return b;
    const auto [top, right, bottom, left] = *enlarge_;
    return {b.origin.x - left, b.origin.y - top, b.width() + left + right, b.height() + top + bottom};
}

bool KXTipsButton::pointInside(Point p) {
    return enlargedRect().contains(p);
}

platform::ui::View* KXTipsButton::hitTest(Point p) {
    // An unenlarged button keeps the base class's hit testing unchanged.
    if (enlargedRect() == bounds()) return Button::hitTest(p);
    // An enlarged button must still refuse touches when the base class says it cannot take them;
    // otherwise it answers for any point in the grown rectangle, even outside its bounds.
    if (!canTakeTouches()) return nullptr;
    return enlargedRect().contains(p) ? this : nullptr;
}

void KXTipsView::build(const KXTipsModel& model, std::shared_ptr<KXTipsWindow> window,
                       std::weak_ptr<KXTipsViewDelegate> delegate, int32_t type, bool isNeedButton) {
    // The model is kept only on this path; the string overload leaves tipsModel_ empty unless an
    // earlier call set it.
    tipsModel_ = model;
    build(model.content, static_cast<float>(model.displayTime), std::move(window), std::move(delegate), type,
          isNeedButton);
}

void KXTipsView::build(std::string content, float duration, std::shared_ptr<KXTipsWindow> window,
                       std::weak_ptr<KXTipsViewDelegate> delegate, int32_t type, bool isNeedButton) {
    content_ = std::move(content);
    duration_ = duration;
    window_ = std::move(window);
    delegate_ = std::move(delegate);
    type_ = type;
    isNeedButton_ = isNeedButton;
    // The banner starts invisible and, once the frame is set at the end, sits entirely above the
    // top edge, so it must be faded or moved in by its owner.
    setAlpha(0);
    const double screenWidth = KXUIUtil::getScreenWidth();

    backgroundImageView_ = std::make_shared<ImageView>(bundleImage(kBackgroundImage));
    backgroundImageView_->setCaps(7, 6);
    addSubview(backgroundImageView_);

    // The text's left inset starts at 15 and grows by the icon's width when the icon image loads;
    // without the icon the text starts at 15.
    textSpaceLeft_ = 15;
    if (auto icon = bundleImage(kIconImage)) {
        textSpaceLeft_ += icon->width;
        iconImageView_ = std::make_shared<ImageView>(icon);
        iconImageView_->setFrame({{15, 7}, icon->size()});
        addSubview(iconImageView_);
    }

    if (!content_.empty()) {
        contentLabel_ = std::make_shared<KXTipsLabel>();
        contentLabel_->setFontSize(13);
        contentLabel_->setTextColor(platform::ui::Color::white());
        const KXTipsText text = KXTipsText::fromContent(content_);
        contentLabel_->setText(text.text);
        contentLabel_->highlight = text.highlight;
        addSubview(contentLabel_);
    }

    button_ = std::make_shared<KXTipsButton>();
    // The button holds the view only weakly, which avoids a reference cycle between the view and
    // its own subview's action.
    std::weak_ptr<View> weakSelf = weak_from_this();
    button_->setAction([weakSelf] {
        if (auto self = std::static_pointer_cast<KXTipsView>(weakSelf.lock())) self->buttonTapped();
    });
    // Types above 99 (the welcome kinds) get the fixed 80x32 cancel-login button, which is hidden
    // when no button is wanted; any other type gets the close image, which is never hidden here.
    if (type_ > 99) {
        button_->backgroundView = std::make_shared<ImageView>(bundleImage(kButtonImage));
        button_->backgroundView->setCaps(2, 4);
        button_->backgroundView->setFrame({0, 0, 80, 32});
        button_->insertSubview(button_->backgroundView, 0);
        button_->setTitle(kCancelLoginTitle);
        button_->titleLabel().setFontSize(13);
        button_->titleLabel().setTextColor(platform::ui::Color::white());
        button_->setFrame({0, 0, 80, 32});
        // The touch area grows 20 up, 20 right and 10 left, with nothing added below.
        button_->setEnlargeEdge(20, 20, 0, 10);
        button_->setHidden(!isNeedButton_);
    } else {
        const auto close = bundleImage(kCloseImage);
        // The close button is 10 wider than its image, with the image inset 5, and the frame adds
        // 15 more each way; a 20x20 image gives a 45x35 frame whose right edge reaches the screen
        // edge.
        const double w = (close ? close->width : 0) + 10, h = close ? close->height : 0;
        if (close) {
            button_->imageView = std::make_shared<ImageView>(close);
            button_->imageView->setFrame({5, 0, static_cast<double>(close->width), h});
            button_->addSubview(button_->imageView);
        }
        button_->setFrame({screenWidth - 15 - w, 0, w + 15, h + 15});
    }
    addSubview(button_);
    // The label's right inset equals the button's width: 45 in the example above, or 80 for the
    // cancel-login button.
    textSpaceRight_ = button_->frame().width();

    const double height = updateHeightOfMessageView();
    // The width is the full screen, and the negative y puts the bottom of the banner at the top
    // edge.
    setFrame({0, -height, screenWidth, height});
}

double KXTipsView::updateHeightOfMessageView() {
    const double screenWidth = KXUIUtil::getScreenWidth();
    double height = 0;
    if (contentLabel_) {
        // The label gets a fixed 20-point line at y 15; its width is whatever remains between the
        // two insets and the 15 right margin.
        contentLabel_->setFrame({textSpaceLeft_, 15, screenWidth - 15 - textSpaceLeft_ - textSpaceRight_, 20});
        height = contentLabel_->frame().maxY();
    }
    // With a label, the height becomes 35 + 15 = 50; without one it is just 15.
    height += 15;
    if (iconImageView_) {
        const Rect icon = iconImageView_->frame();
        // An icon taller than the text area sets the height itself. For example, a 30-high icon at
        // y 7 has maxY 37, which gives a height of 52 instead of 50; a shorter icon is centred
        // vertically instead.
        if (icon.maxY() + 15 > height) {
            height = icon.maxY() + 15;
            iconImageView_->setFrame({icon.origin.x, 7, icon.width(), icon.height()});
        } else {
            iconImageView_->setCenter({iconImageView_->center().x, roundHalfAway(height / 2)});
        }
    }
    const Rect own = bounds();
    // A zero width, which is the case on the first layout before the frame exists, falls back to
    // the screen width, so the button's x below stays meaningful.
    setBounds({own.origin.x, own.origin.y, own.width() > 0 ? own.width() : screenWidth, height});
    if (button_) {
        const Rect b = button_->frame();
        // The close button sits flush at the right edge, while the welcome button is pulled in by
        // another 15; both are centred vertically.
        const double x = bounds().width() - textSpaceRight_ - (type_ >= 100 ? 15 : 0);
        button_->setFrame({x, roundHalfAway(height / 2 - b.height() / 2), b.width(), b.height()});
    }
    if (backgroundImageView_) {
        const Rect bg = backgroundImageView_->frame();
        backgroundImageView_->setFrame({bg.origin.x, bg.origin.y, screenWidth, height});
    }
    return height;
}

void KXTipsView::updateWithTipsModel(const KXTipsModel& model, int32_t type, bool isNeedButton) {
    tipsModel_ = model;
    content_ = model.content;
    duration_ = static_cast<float>(model.displayTime);
    isNeedButton_ = isNeedButton;
    type_ = type;
    if (contentLabel_) {
        contentLabel_->setText(content_);
        // The new text is shown plain, with no highlight, and the height is not recomputed.
        contentLabel_->highlight.reset();
    }
    if (button_) button_->setHidden(!isNeedButton_);
}

void KXTipsView::postToDelegate(std::function<void(KXTipsViewDelegate&, KXTipsView&)> fn) {
    std::weak_ptr<View> weakSelf = weak_from_this();
    // The call is posted rather than made directly, so the delegate runs after the current touch
    // handling has returned and may safely remove or replace this banner.
    platform::RunLoop::main().post([weakSelf, delegate = delegate_, fn = std::move(fn)] {
        auto self = std::static_pointer_cast<KXTipsView>(weakSelf.lock());
        auto target = delegate.lock();
        if (self && target) fn(*target, *self);
    });
}

void KXTipsView::onTapped() {
    postToDelegate([](KXTipsViewDelegate& d, KXTipsView& v) { d.onTap(v); });
}

void KXTipsView::buttonTapped() {
    postToDelegate([](KXTipsViewDelegate& d, KXTipsView& v) {
        // A button tap reports the tap and then the end of the showing, in that order, within one
        // pass.
        d.onButtonTap(v);
        d.onShowFinished(v);
    });
}

void KXTipsView::touchesBegan(const platform::ui::Touch& touch) {
    touchStart_ = touch.screenPoint;
}

// A tap and a swipe up end the banner the same way, so any touch that began on the banner
// (outside its button, which takes its own touches) and ends is reported once.
void KXTipsView::touchesEnded(const platform::ui::Touch&) {
    // Only a touch whose start was recorded on the banner counts, and resetting it means a
    // repeated end event produces no second report.
    if (!touchStart_) return;
    touchStart_.reset();
    onTapped();
}
