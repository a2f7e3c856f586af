/*
 * Builds and runs the text-entry dialog. textWithInputInfo fills the fields and makes the views.
 * show lays them out once from the screen size and presents the dialog on a host it holds weakly.
 * Confirm and cancel copy text between the field and the confirmed text, then remove the dialog
 * from the host. The controller is the field's delegate, filters each edit in
 * shouldChangeCharacters, and clears that delegate pointer when destroyed.
 */
#include "classes/engine/api/TextViewController.h"

#include <unicode/uchar.h>

#include <cmath>
#include <numbers>

#include "platform/foundation/Utf16.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

using platform::ui::Rect;
using platform::ui::TextRange;

namespace {

// The dialog's own view: a touch that ends on it outside the field and buttons hides the keyboard.
class TextDialogView : public platform::ui::View {
  public:
    // Set by makeViews; while it is empty, the view ignores touches.
    std::function<void()> onTouchEnded;
    // Began, moved and cancelled touches are swallowed, so only an ended touch acts.
    void touchesBegan(const platform::ui::Touch&) override {}
    void touchesMoved(const platform::ui::Touch&) override {}
    void touchesEnded(const platform::ui::Touch&) override {
        if (onTouchEnded) onTouchEnded();
    }
    void touchesCancelled(const platform::ui::Touch&) override {}
};

}  // namespace

std::shared_ptr<TextViewController> TextViewController::textWithInputInfo(std::u16string title,
                                                                          std::u16string defaultInputText,
                                                                          int style, int minLength,
                                                                          int maxLength, int constraints,
                                                                          bool ispassword) {
    // Uses new rather than make_shared because the constructor is private. The object must already
    // be owned by a shared_ptr before makeViews calls weak_from_this.
    std::shared_ptr<TextViewController> dialog(new TextViewController());
    dialog->inputTitle = std::move(title);
    dialog->inputText = std::move(defaultInputText);
    // Cancel restores this copy, so before any confirm it puts back the default text.
    dialog->tempInputText = dialog->inputText;
    dialog->inputStyle = style;
    dialog->inputMinLength = minLength;
    dialog->inputMaxLength = maxLength;
    dialog->inputLimit = constraints;
    dialog->ispassword = ispassword;
    dialog->makeViews();
    return dialog;
}

TextViewController::~TextViewController() {
    // The field was given a raw this pointer in makeViews; clearing it keeps the field from
    // calling a destroyed controller.
    if (textField) textField->setDelegate(nullptr);
}

void TextViewController::makeViews() {
    auto view = std::make_shared<TextDialogView>();
    // A black backdrop at 60% opacity over the game view.
    view->setBackgroundColor({0, 0, 0, 0.6});
    tilelable = std::make_shared<platform::ui::Label>();
    tilelable->setTextColor(platform::ui::Color::white());
    textField = std::make_shared<platform::ui::TextField>();
    textField->setBackgroundColor(platform::ui::Color::white());
    textField->setDelegate(this);
    sure_ = std::make_shared<platform::ui::Button>();
    sure_->setTitle("确定");
    sure_->setBackgroundColor({0.2, 0.5, 0.95, 1});
    back = std::make_shared<platform::ui::Button>();
    back->setTitle("返回");
    back->setBackgroundColor({0.45, 0.45, 0.5, 1});
    view->addSubview(tilelable);
    view->addSubview(textField);
    view->addSubview(sure_);
    view->addSubview(back);

    // The buttons and the view call back weakly: a dialog that is gone does nothing.
    std::weak_ptr<TextViewController> weak = weak_from_this();
    sure_->setAction([weak] {
        if (auto self = weak.lock()) self->sure();
    });
    back->setAction([weak] {
        if (auto self = weak.lock()) self->returnSubView();
    });
    view->onTouchEnded = [weak] {
        if (auto self = weak.lock()) self->hideKeyBoard();
    };
    view_ = std::move(view);
}

void TextViewController::loadView(const ScreenInfo& screen) {
    // A zero or negative scale falls back to 1, so the division below never divides by zero.
    // Example: 1242 x 2208 pixels at scale 3 gives a 414 x 736 point view.
    const double scale = screen.contentScale > 0 ? screen.contentScale : 1;
    const int W = static_cast<int>(screen.screenW / scale);
    const int H = static_cast<int>(screen.screenH / scale);
    view_->setFrame(Rect(0, 0, W, H));
    tilelable->setText(platform::utf8FromUtf16(inputTitle));
    // The title spans the width less a 13-point margin on each side; the field below uses the same
    // width.
    tilelable->setFrame(Rect(13, 20, W - 26, 30));
    textField->setText(inputText);
    textField->setSecureTextEntry(ispassword);
    textField->setBounds(Rect(0, 0, W - 26, 35));
    // W / 2 is integer division, so an odd width centres the field half a point left.
    textField->setCenter({static_cast<double>(W / 2), 80});
    sure_->setBounds(Rect(0, 0, 60, 30));
    // Confirm sits 36 points from the left edge and cancel 36 from the right, both 20 points above
    // the bottom.
    sure_->setCenter({36, static_cast<double>(H - 20)});
    back->setBounds(Rect(0, 0, 60, 30));
    back->setCenter({static_cast<double>(W - 36), static_cast<double>(H - 20)});
}

std::shared_ptr<platform::ui::View> TextViewController::dialogView() {
    return view_;
}

void TextViewController::show(const std::shared_ptr<platform::ui::TextEntryHost>& host,
                              const ScreenInfo& screen) {
    if (!host) return;
    // Layout happens only on the first show; later shows keep those frames even if the screen has
    // changed.
    if (!loaded_) {
        loadView(screen);
        loaded_ = true;
    }
    // Read by supportedInterfaceOrientations.
    orientation_ = screen.orientation;
    // A screen that the host already holds landscape needs no turn; one held upright does.
    const bool upright = !host->screen() || host->screen()->height() > host->screen()->width();
    // For orientation 1 on an upright screen, the view takes landscape bounds of W by H and a
    // centre with the axes swapped, then turns a quarter turn to lie sideways on the upright
    // screen. Example: W 736 and H 414 give centre (207, 368).
    if (screen.orientation == 1 && upright) {
        const double scale = screen.contentScale > 0 ? screen.contentScale : 1;
        const int W = static_cast<int>(screen.screenW / scale);
        const int H = static_cast<int>(screen.screenH / scale);
        view_->setBounds(Rect(0, 0, W, H));
        view_->setCenter({H * 0.5, W * 0.5});
        view_->setTransform(platform::ui::AffineTransform::rotation(std::numbers::pi / 2));
    }
    // Held weakly, so the dialog does not keep its host alive.
    host_ = host;
    host->present(shared_from_this());
    textField->becomeFirstResponder();
}

void TextViewController::sure() {
    // The copy and the keyboard hide happen even when the host is already gone.
    tempInputText = textField->text();
    hideKeyBoard();
    if (auto host = host_.lock()) host->remove(*this);
}

void TextViewController::returnSubView() {
    // Restores the last confirmed text, dropping whatever was typed since.
    textField->setText(tempInputText);
    hideKeyBoard();
    if (auto host = host_.lock()) host->remove(*this);
}

void TextViewController::hideKeyBoard() {
    textField->resignFirstResponder();
}

std::vector<int> TextViewController::supportedInterfaceOrientations() const {
    // Any nonzero orientation setting allows landscape right only.
    if (orientation_ != 0) return {kOrientationLandscapeRight};
    return {kOrientationPortrait, kOrientationPortraitUpsideDown};
}

// Exact values 2 and 1 are tested before the low-bit test, so 3, 7 or 11 allow digits or letters,
// while 4 or 6 allow anything. Digits are ASCII 0 to 9 only; letters follow ICU's u_isalpha.
bool TextViewController::allowedCharacter(char32_t c) const {
    const bool digit = c >= U'0' && c <= U'9';
    if (inputLimit == 2) return u_isalpha(static_cast<UChar32>(c));
    if (inputLimit == 1) return digit;
    if ((inputLimit & 3) == 3) return digit || u_isalpha(static_cast<UChar32>(c));
    return true;
}

// Lengths count UTF-16 units, while the class check walks code points, so a surrogate pair counts
// as two toward the limit. Example: with max 5 and a text of 4, selecting 1 unit and pasting 3
// gives 4 - 1 + 3 = 6, refused.
bool TextViewController::shouldChangeCharacters(platform::ui::TextField& field, TextRange range,
                                                std::u16string_view replacement) {
    // Deleting is always allowed.
    if (replacement.empty()) return true;
    // Typing at or beyond the limit is refused.
    if (range.length == 0 && static_cast<long long>(range.location) >= inputMaxLength) return false;
    // Every inserted character must be of the class, so a paste cannot smuggle others in.
    for (size_t i = 0, units = 0; i < replacement.size(); i += units)
        if (!allowedCharacter(platform::codePointAt(replacement, i, units))) return false;
    // Nor may a paste or replacement make the text longer than the limit.
    const long long resulting = static_cast<long long>(field.text().size()) -
                                static_cast<long long>(range.length) +
                                static_cast<long long>(replacement.size());
    // A change that leaves the text no longer than before passes even above the limit, so a
    // default text longer than the maximum can still be edited in place.
    return resulting <= inputMaxLength || resulting <= static_cast<long long>(field.text().size());
}

bool TextViewController::textFieldShouldReturn(platform::ui::TextField& field) {
    // Return only hides the keyboard; the dialog stays and the text is not confirmed.
    field.resignFirstResponder();
    return true;
}
