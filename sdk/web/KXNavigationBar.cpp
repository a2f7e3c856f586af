/*
 * Builds the navigation bar view and its side buttons. KXBarButtonItem sizes a button from its
 * title and from a bundle picture chosen by shape. On a tap it either runs its default action or
 * sends the action name to the current page as a 'bridgeTopBtnClicked' DOM event. The left default
 * goes back in the web view; the right default posts the exit notification for the node currently
 * shown and dismisses the SDK window. KXNavigationBar holds at most one item: pushItem replaces it
 * and lays out the title and both buttons.
 */
#include "sdk/web/KXNavigationBar.h"

#include <nlohmann/json.hpp>

#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextMeasure.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/web/KXOrientationUtil.h"
#include "sdk/web/KXUiPaths.h"
#include "sdk/web/KXWebViewController.h"
#include "sdk/web/KXWindow.h"

namespace {

constexpr double kButtonMargin = 5;

// A picture of the bundle; null when it is missing or does not decode.
std::shared_ptr<const platform::ui::UiImage> bundlePicture(const std::string& name) {
    const std::optional<std::filesystem::path> path = KXUiPaths::bundlePathForResource(name, "");
    return path ? platform::ui::loadUiImage(*path) : nullptr;
}

// Null when the root view controller is not a KXWebViewController.
std::shared_ptr<KXWebViewController> currentPage() {
    return std::dynamic_pointer_cast<KXWebViewController>(KXWindow::sharedIns().rootViewController());
}

}  // namespace

KXBarButtonItem::KXBarButtonItem(const std::string& title, int buttonType, std::string actionName)
    : actionName_(std::move(actionName)), buttonType_(buttonType) {
    // A plain button has no picture.
    if (buttonType_ == kBack) imageName_ = "button_back.png";
    if (buttonType_ == kRect) imageName_ = "button_bar.png";
    setTitle(title);
    titleLabel().setFontSize(kTitleFontSize);
    titleLabel().setBold(true);
    titleLabel().setTextColor(platform::ui::Color::white());
    // The title is measured against a box too large to limit it; the frame then adds 30 to the
    // width, so a title 40 wide gives a button 70 wide.
    titleSize_ = platform::ui::wrapText(title, kTitleFontSize, {1e6, 1e6}, true).size;

    double height = 0;
    if (auto picture = imageName_.empty() ? nullptr : bundlePicture(imageName_)) {
        height = picture->size().height;
        // In landscape the picture's height is cut to three quarters, e.g. 44 becomes 33.
        if (KXOrientationUtil::isKXOrientationLandscape()) height = height * 3 / 4;
        background_ = std::make_shared<platform::ui::ImageView>(std::move(picture));
        background_->setCaps(buttonType_ == kBack ? kBackImageLeftCap : kBarImageLeftCap, 0);
        background_->setUserInteractionEnabled(false);
        // Index 0 puts the picture under the title label.
        insertSubview(background_, 0);
    } else {
        // No picture (a plain button, or a shape whose picture is missing) gives no height; the
        // title's line is the button, so the title shows and takes taps.
        height = titleSize_.height;
    }
    setFrame({0, 0, titleSize_.width + 30, height});
    // Called once here because setting the frame in the constructor does not lay out the subviews.
    didChangeBoundsSize();
}

void KXBarButtonItem::didChangeBoundsSize() {
    const double w = bounds().width(), h = bounds().height();
    if (background_) background_->setFrame({0, 0, w, h});
    const double titleWidth = titleSize_.width;
    // Example with a button 80 wide, a title 40 wide and an inset of 10: the back shape puts the
    // title at 30, the other shapes at 20.
    const double top = (h - titleSize_.height) / 2;
    // The back shape's title sits right of the arrow; the others are centred.
    const double left = buttonType_ == kBack ? w - kBackTitleRightInset - titleWidth
                                             : (w - titleWidth) / 2;
    titleLabel().setFrame({left, top, titleWidth, titleSize_.height});
}

void KXBarButtonItem::connectAction() {
    // weak_from_this is empty until a shared_ptr owns the button, so only make may call this. The
    // weak capture keeps the closure from holding the button alive, and a tap after the button is
    // destroyed does nothing.
    std::weak_ptr<platform::ui::View> weak = weak_from_this();
    setAction([weak] {
        if (auto self = std::static_pointer_cast<KXBarButtonItem>(weak.lock())) self->onButtonClick();
    });
}

std::string KXBarButtonItem::topButtonEventScript(const std::string& action) {
    // The action is dumped as a JSON string with non-ASCII escaped and bad UTF-8 replaced, so it
    // becomes a quoted JavaScript literal: a"b becomes "a\"b". The page's try/catch logs any error
    // the dispatch throws.
    const std::string literal = nlohmann::json(action).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    return "try{document.dispatchEvent(new CustomEvent('bridgeTopBtnClicked',{detail:{action:" + literal +
           "}}));}catch(e){console.log(e);}";
}

void KXBarButtonItem::dispatchTopButtonEvent(const std::string& action) {
    // Without a current page or web view the tap is dropped; no result is awaited.
    if (auto page = currentPage(); page && page->webView())
        page->webView()->evaluateJavaScript(topButtonEventScript(action), {});
}

std::shared_ptr<KXLeftBarButtonItem> KXLeftBarButtonItem::make(const std::string& title, int buttonType,
                                                               std::string action) {
    auto item = std::make_shared<KXLeftBarButtonItem>(title, buttonType, std::move(action));
    item->connectAction();
    return item;
}

void KXLeftBarButtonItem::onButtonClick() {
    if (isDefaultAction()) {
        onBackPage();
    } else {
        dispatchTopButtonEvent(actionName());
    }
}

void KXLeftBarButtonItem::onBackPage() {
    if (auto page = currentPage()) page->goBack();
}

std::shared_ptr<KXRightBarButtonItem> KXRightBarButtonItem::make(const std::string& title, int buttonType,
                                                                 std::string action) {
    auto item = std::make_shared<KXRightBarButtonItem>(title, buttonType, std::move(action));
    item->connectAction();
    return item;
}

void KXRightBarButtonItem::onButtonClick() {
    if (isDefaultAction()) {
        onBackGame();
    } else {
        dispatchTopButtonEvent(actionName());
    }
}

void KXRightBarButtonItem::onBackGame() {
    // Pay, user-centre and login each post their own exit notification, and login also writes its
    // stat log; every node type, including unknown ones, then dismisses the window.
    switch (KXSharedInstance::sharedIns().currShowNodeType()) {
        case KXSharedInstance::kNodePay:
            KXNotificationUtil::postPayExitNotification();
            break;
        case KXSharedInstance::kNodeUserCenter:
            KXNotificationUtil::postUserCenterExitNotification();
            break;
        case KXSharedInstance::kNodeLogin:
            KXLogController::statProcessLogStatus("LOGIN", "C");
            KXLogController::writeStatLog("LOGIN", "");
            KXNotificationUtil::postUnloginExitNotificationWhenExitSdk();
            break;
        default:
            break;
    }
    KXWindow::sharedIns().dismissKXWindow();
}

KXNavigationBar::KXNavigationBar(const platform::ui::Rect& frame)
    : View(frame), title_(std::make_shared<platform::ui::Label>()) {
    title_->setFontSize(17);
    addSubview(title_);
    layout();
}

// The buttons are detached from the bar and the title is cleared. The item is handed back so the
// caller can edit it and push it again; it is empty when the bar held none.
std::optional<KXNavigationItem> KXNavigationBar::popItem() {
    std::optional<KXNavigationItem> item = std::move(item_);
    item_.reset();
    if (item) {
        if (item->leftBarButtonItem) item->leftBarButtonItem->removeFromSuperview();
        if (item->rightBarButtonItem) item->rightBarButtonItem->removeFromSuperview();
    }
    title_->setText("");
    return item;
}

void KXNavigationBar::pushItem(KXNavigationItem item) {
    // Popping first removes the old item's buttons before the new ones are added.
    popItem();
    item_ = std::move(item);
    title_->setText(item_->title);
    if (item_->leftBarButtonItem) addSubview(item_->leftBarButtonItem);
    if (item_->rightBarButtonItem) addSubview(item_->rightBarButtonItem);
    layout();
}

void KXNavigationBar::layout() {
    const double w = bounds().width(), h = bounds().height();
    // The title is centred: on a 320×44 bar a 100×20 title lands at x 110, y 12.
    const platform::ui::Size titleSize = platform::ui::wrapText(title_->text(), title_->fontSize(), {w, h}).size;
    title_->setFrame({(w - titleSize.width) / 2, (h - titleSize.height) / 2, titleSize.width, titleSize.height});
    if (!item_) return;
    // Buttons keep their own size and are only moved: the left one 5 from the left edge, the right
    // one 5 from the right edge (a 70-wide button on a 320 bar sits at 245). Both are centred
    // vertically.
    if (auto& left = item_->leftBarButtonItem) {
        const platform::ui::Rect f = left->frame();
        left->setFrame({kButtonMargin, (h - f.height()) / 2, f.width(), f.height()});
    }
    if (auto& right = item_->rightBarButtonItem) {
        const platform::ui::Rect f = right->frame();
        right->setFrame({w - kButtonMargin - f.width(), (h - f.height()) / 2, f.width(), f.height()});
    }
}
