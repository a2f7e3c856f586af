/*
 * Finds the top view controller, reports the screen size in the SDK's orientation, and shows
 * toasts. alertWithMsg posts its work to the main run loop. There it ends text editing across the
 * key window's view tree, finds a host view through topMostViewControllerOfWindow, and hands the
 * text to KXPlume.
 */
#include "sdk/web/KXUIUtil.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sdk/web/KXOrientationUtil.h"
#include "sdk/web/KXPlume.h"

using namespace platform::ui;

namespace {

bool isLandscape(int orientation) {
    // Only the two landscape values count; every other value, portrait or unknown, keeps the
    // screen as it is.
    return orientation == kOrientationLandscapeRight || orientation == kOrientationLandscapeLeft;
}

// Ends editing in a view tree: every text field lets the keyboard go.
void endEditing(View& view) {
    // Any text field in the tree that holds first responder gives it up, and the function recurses
    // into every subview.
    if (auto* field = dynamic_cast<TextField*>(&view); field != nullptr && field->isFirstResponder()) {
        field->resignFirstResponder();
    }
    for (const auto& sub : view.subviews())
        endEditing(*sub);
}

}  // namespace

ViewController* KXUIUtil::topMostViewControllerOfWindow(Window* window) {
    if (window == nullptr) return nullptr;
    ViewController* top = window->rootViewController();
    if (top == nullptr) return nullptr;
    // Follows the chain of presented controllers to its end, so the controller shown last is
    // taken.
    while (top->presentedViewController() != nullptr)
        top = top->presentedViewController();
    // A navigation controller on top gives its visible controller; if it has none, it is returned
    // itself.
    if (auto* navigation = dynamic_cast<NavigationController*>(top)) {
        if (ViewController* visible = navigation->visibleViewController()) return visible;
    }
    return top;
}

double KXUIUtil::getScreenWidth() {
    const Rect& screen = Application::shared().screenBounds();
    // For a 375x812 screen in landscape, the width is 812 and the height 375.
    return isLandscape(KXOrientationUtil::interfaceOrientationOfKXOrientation()) ? screen.height() : screen.width();
}

double KXUIUtil::getScreenHeight() {
    const Rect& screen = Application::shared().screenBounds();
    return isLandscape(KXOrientationUtil::interfaceOrientationOfKXOrientation()) ? screen.width() : screen.height();
}

void KXUIUtil::alertWithMsg(const std::string& message) {
    if (message.empty()) return;
    // The lambda holds its own copy of the message, so it does not depend on the caller's string
    // once posted.
    platform::RunLoop::main().post([message] {
        Window* key = Application::shared().keyWindow();
        if (key == nullptr) return;
        // The keyboard is dismissed before the toast is shown.
        endEditing(*key);
        std::shared_ptr<View> host;
        if (ViewController* top = topMostViewControllerOfWindow(key)) host = top->view();
        // With no top controller view, the toast goes on the window's root view, or on the window
        // itself.
        if (!host) host = key->rootView() ? key->rootView()->shared_from_this() : key->shared_from_this();
        KXPlume::showWithText(message, host);
    });
}
