/*
 * Keeps a file-local pointer to the controller whose view last loaded, so the static getters can
 * reach it. The destructor clears the pointer only if it still points at this controller.
 */
#include "classes/shell/pvStageViewController.h"

#include "classes/shell/MainCanvas.h"

namespace {

pvStageViewController* instance = nullptr;

}  // namespace

pvStageViewController::pvStageViewController(std::shared_ptr<MainCanvas> mainCanvas)
    : mainCanvas_(std::move(mainCanvas)) {}

pvStageViewController::~pvStageViewController() {
    if (instance == this) instance = nullptr;
}

void pvStageViewController::viewDidLoad() {
    instance = this;
    BaseView::setInstance(mainCanvas_);
    if (!mainCanvas_) return;
    mainCanvas_->setAnimationInterval(BaseView::kDefaultAnimationInterval);
    mainCanvas_->startAnimation();
}

bool pvStageViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    // Both orientation answers set BaseView's screen orientation to 1 as a side effect, whatever
    // orientation is asked about.
    BaseView::setScreenOrientation(1);
    return orientation == kOrientationLandscapeRight;
}

int pvStageViewController::supportedInterfaceOrientations() {
    BaseView::setScreenOrientation(1);
    return kOrientationMaskLandscape;
}

pvStageViewController* pvStageViewController::getInstance() {
    return instance;
}

MainCanvas* pvStageViewController::getMainCanvasInstance() {
    // Null until some controller has loaded its view.
    return instance ? instance->mainCanvas_.get() : nullptr;
}
