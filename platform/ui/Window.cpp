// Windows: visibility and key role kept in step with the application's window stack.
#include "platform/ui/Window.h"

#include "platform/ui/ViewController.h"

#include "platform/ui/Application.h"

namespace platform::ui {

Window::Window() : Window(Application::shared().screenBounds()) {}

Window::Window(const Rect& frame) : View(frame) {
    // Calls the base setHidden directly, because the override would report a hide to the
    // application for a window it has not listed yet.
    View::setHidden(true);
    Application::shared().addWindow(this);
}

Window::~Window() {
    Application::shared().removeWindow(this);
}

void Window::setHidden(bool hidden) {
    const bool wasHidden = isHidden();
    View::setHidden(hidden);
    // Only a change from hidden to shown raises the window. Hiding always reports to the
    // application, even when the window was already hidden.
    if (wasHidden && !hidden) Application::shared().raiseWindow(this);
    if (hidden) Application::shared().windowDidHide(this);
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    Application::shared().raiseWindow(this);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    Application::shared().setKeyWindow(this);
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow() == this;
}

void Window::setRootView(std::shared_ptr<View> view) {
    if (rootView_ == view) return;
    // The old root view is detached only if it still sits in this window, so one that was moved
    // elsewhere stays where it is.
    if (rootView_ && rootView_->superview() == this) rootView_->removeFromSuperview();
    rootView_ = std::move(view);
    if (!rootView_) return;
    // A root view that the window refuses to add is not kept.
    if (!addSubview(rootView_)) {
        rootView_.reset();
        return;
    }
    rootView_->setFrame(bounds());
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    rootViewController_ = std::move(controller);
    setRootView(rootViewController_ ? rootViewController_->view() : nullptr);
}

void Window::didChangeBoundsSize() {
    // Uses the same guard as setRootView: a root view that was moved out of the window is not
    // resized.
    if (rootView_ && rootView_->superview() == this) rootView_->setFrame(bounds());
}

}  // namespace platform::ui
