/*
 * Loads a controller's view on first use, presents one controller over the top-most ancestor of
 * the presenter's view and takes such presentations away innermost first. The navigation
 * controller keeps a stack in which only the top controller's view is a subview of its own view.
 * That view is put back after every push or pop, once the navigation controller's own view exists.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Window.h"

namespace platform::ui {

ViewController::~ViewController() = default;

const std::shared_ptr<View>& ViewController::view() {
    // loadView may leave view_ empty, as an override that never calls setView does, so a plain
    // view fills in. viewDidLoad runs once, after view_ is set, because later calls find view_
    // non-null.
    if (!view_) {
        loadView();
        if (!view_) view_ = std::make_shared<View>();
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    view_ = std::make_shared<View>();
}

bool ViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    // Orientations outside 1 to 4 are refused before shifting. For example, orientation 3 tests
    // the bit worth 8, which the default mask has set.
    return orientation >= 1 && orientation <= 4 && (supportedInterfaceOrientations() & (1u << orientation)) != 0;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller) {
    if (!controller || controller.get() == this) return;
    // Only one controller is presented at a time: the earlier one, and whatever it presented, goes
    // first.
    if (presented_) dismissViewController();
    View* host = view().get();
    // Climbs to the top-most ancestor of the presenter's view, so the presented view covers the
    // whole tree and not just this controller's view.
    while (host->superview() != nullptr)
        host = host->superview();
    const std::shared_ptr<View>& shown = controller->view();
    shown->setFrame(host->bounds());
    host->addSubview(shown);
    controller->presenting_ = this;
    presented_ = std::move(controller);
}

void ViewController::dismissViewController() {
    if (!presented_) return;
    // Dismisses depth first, so in a chain where A presents B and B presents C, C is taken off
    // before B.
    presented_->dismissViewController();
    presented_->view()->removeFromSuperview();
    presented_->presenting_ = nullptr;
    presented_.reset();
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) stack_.push_back(std::move(root));
}

void NavigationController::showTop() {
    const std::shared_ptr<View>& own = view();
    for (const auto& controller : stack_) {
        // Removes every loaded stack view from its superview without loading any others, so only
        // the top view is added back.
        if (controller->isViewLoaded()) controller->view()->removeFromSuperview();
    }
    if (stack_.empty()) return;
    const std::shared_ptr<View>& top = stack_.back()->view();
    top->setFrame(own->bounds());
    own->addSubview(top);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller) {
    if (!controller) return;
    stack_.push_back(std::move(controller));
    if (isViewLoaded()) showTop();
}

void NavigationController::popViewController() {
    // The root stays: a stack of one or none is left as it is.
    if (stack_.size() <= 1) return;
    if (stack_.back()->isViewLoaded()) stack_.back()->view()->removeFromSuperview();
    stack_.pop_back();
    if (isViewLoaded()) showTop();
}

ViewController* NavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back().get();
}

ViewController* NavigationController::visibleViewController() const {
    ViewController* top = topViewController();
    if (top != nullptr && top->presentedViewController() != nullptr) return top->presentedViewController();
    return top;
}

}  // namespace platform::ui
