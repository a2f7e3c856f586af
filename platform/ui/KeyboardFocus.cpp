/*
 * Holds the keyboard focus as a weak reference, so focus never keeps a view alive. It hands the
 * view out as a KeyInput only while it has a window and neither it nor any ancestor is hidden.
 */
#include "platform/ui/KeyboardFocus.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

std::weak_ptr<View>& focused() {
    static std::weak_ptr<View> view;
    return view;
}

bool isShown(View& view) {
    if (view.window() == nullptr) return false;
    for (const View* v = &view; v != nullptr; v = v->superview()) {
        if (v->isHidden()) return false;
    }
    return true;
}

}  // namespace

void KeyboardFocus::focus(const std::shared_ptr<View>& view) {
    // Views that aren't a KeyInput are ignored and the previous focus stays.
    if (dynamic_cast<KeyInput*>(view.get()) != nullptr) focused() = view;
}

void KeyboardFocus::resign(const View* view) {
    if (focused().lock().get() == view) focused().reset();
}

std::shared_ptr<KeyInput> KeyboardFocus::target() {
    std::shared_ptr<View> view = focused().lock();
    if (!view || !isShown(*view)) return nullptr;
    // The aliasing constructor shares the view's ownership while pointing at its KeyInput part.
    return std::shared_ptr<KeyInput>(view, dynamic_cast<KeyInput*>(view.get()));
}

}  // namespace platform::ui
