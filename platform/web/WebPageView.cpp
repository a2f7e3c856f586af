/*
 * Turns touches into pointer moves and presses on the page, passes text and mapped keys to it, and
 * reports the rounded bounds size through the size callback. Once detach has run, every call that
 * would reach the page does nothing.
 */
#include "platform/web/WebPageView.h"

#include <cmath>

#include "platform/web/WebView.h"

namespace platform::web {

namespace {

WebKey webKeyOf(ui::Key key) {
    switch (key) {
        case ui::Key::Backspace:
            return WebKey::Backspace;
        case ui::Key::Delete:
            return WebKey::Delete;
        case ui::Key::Enter:
            return WebKey::Enter;
        case ui::Key::Tab:
            return WebKey::Tab;
        case ui::Key::Escape:
            return WebKey::Escape;
        case ui::Key::Left:
            return WebKey::Left;
        case ui::Key::Right:
            return WebKey::Right;
        case ui::Key::Up:
            return WebKey::Up;
        case ui::Key::Down:
            return WebKey::Down;
        case ui::Key::Home:
            return WebKey::Home;
        case ui::Key::End:
            return WebKey::End;
        case ui::Key::A:
            return WebKey::A;
        case ui::Key::C:
            return WebKey::C;
        case ui::Key::V:
            return WebKey::V;
        case ui::Key::X:
            return WebKey::X;
    }
    // Reached only for a value the switch does not list, which then goes to the page as Escape.
    return WebKey::Escape;
}

}  // namespace

WebPageView::WebPageView(WebView* page, SizeChanged sizeChanged)
    : page_(page), sizeChanged_(std::move(sizeChanged)) {
    setBackgroundColor(ui::Color::white());
}

void WebPageView::detach() {
    page_ = nullptr;
    sizeChanged_ = nullptr;
    ui::KeyboardFocus::resign(this);
}

void WebPageView::touchesBegan(const ui::Touch& touch) {
    // Focus is taken before the null check, so a detached view still takes the keyboard on a
    // touch.
    ui::KeyboardFocus::focus(shared_from_this());
    if (page_ == nullptr) return;
    const ui::Point p = touch.locationInView(this);
    // The move comes first so the page sees the pointer at the touch point before the button goes
    // down there.
    page_->sendPointerMove(p.x, p.y);
    page_->sendPointer(p.x, p.y, true);
}

void WebPageView::touchesMoved(const ui::Touch& touch) {
    if (page_ == nullptr) return;
    const ui::Point p = touch.locationInView(this);
    page_->sendPointerMove(p.x, p.y);
}

void WebPageView::touchesEnded(const ui::Touch& touch) {
    if (page_ == nullptr) return;
    const ui::Point p = touch.locationInView(this);
    page_->sendPointer(p.x, p.y, false);
}

void WebPageView::touchesCancelled(const ui::Touch& touch) {
    // A cancelled touch is sent as a release so that the page is not left with the button held.
    touchesEnded(touch);
}

void WebPageView::insertText(const std::string& text) {
    if (page_ != nullptr) page_->sendText(text);
}

void WebPageView::pressKey(ui::Key key, ui::KeyModifiers modifiers) {
    if (page_ != nullptr) page_->sendKey(webKeyOf(key), modifiers);
}

void WebPageView::didChangeBoundsSize() {
    if (!sizeChanged_) return;
    // Rounded to the nearest point, so a width of 320.6 is reported as 321.
    const int width = static_cast<int>(std::lround(bounds().width()));
    const int height = static_cast<int>(std::lround(bounds().height()));
    sizeChanged_(width, height);
}

}  // namespace platform::web
