// A view controller: owns one view, made on first use (loadView, then viewDidLoad), may present
// another controller modally over its window, and answers the platform's rotation questions.
// A navigation controller keeps a stack of controllers and shows the top one.
//
// Make controllers with std::make_shared. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

// Orientation masks: bit o for interface orientation o (Application.h).
inline constexpr unsigned kOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4);

class ViewController : public std::enable_shared_from_this<ViewController> {
  public:
    ViewController() = default;
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The controller's view, loaded on first use.
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return view_ != nullptr; }

    // Shows another controller's view over this one's window (filling it) until dismissed.
    void presentViewController(std::shared_ptr<ViewController> controller);
    // Takes away the controller this one presented (and whatever that one presented).
    void dismissViewController();
    ViewController* presentedViewController() const { return presented_.get(); }
    ViewController* presentingViewController() const { return presenting_; }

    // The rotation questions: the old one per orientation, the new one for the whole device.
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    virtual bool shouldAutorotate() const { return true; }
    virtual unsigned supportedInterfaceOrientations() const { return kOrientationMaskAll & ~(1u << 2); }
    virtual bool prefersStatusBarHidden() const { return false; }

  protected:
    // Makes the view; a plain view by default.
    virtual void loadView();
    virtual void viewDidLoad() {}
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  private:
    std::shared_ptr<View> view_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
};

class NavigationController : public ViewController {
  public:
    explicit NavigationController(std::shared_ptr<ViewController> root);

    void pushViewController(std::shared_ptr<ViewController> controller);
    void popViewController();
    ViewController* topViewController() const;
    // The controller presented over the top one, else the top one.
    ViewController* visibleViewController() const;
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }

  protected:
    void viewDidLoad() override { showTop(); }

  private:
    void showTop();

    std::vector<std::shared_ptr<ViewController>> stack_;
};

}  // namespace platform::ui
