// pvStageViewController: the root view controller. Its view is the game view
// (MainCanvas); when it loads, it becomes the process-wide controller, registers the game
// view and starts its 60 Hz frame timer. The game is landscape only: answering an
// orientation question sets the game view's orientation flag.
#pragma once

#include <memory>

class MainCanvas;

class pvStageViewController {
  public:
    // Orientation values and masks as the platform numbers them.
    static constexpr int kOrientationLandscapeRight = 3;
    static constexpr int kOrientationMaskLandscape = 24;

    explicit pvStageViewController(std::shared_ptr<MainCanvas> mainCanvas);
    ~pvStageViewController();

    const std::shared_ptr<MainCanvas>& mainCanvas() const { return mainCanvas_; }

    void viewDidLoad();
    bool shouldAutorotateToInterfaceOrientation(int orientation);
    int supportedInterfaceOrientations();
    bool shouldAutorotate() const { return true; }

    static pvStageViewController* getInstance();
    static MainCanvas* getMainCanvasInstance();

  private:
    std::shared_ptr<MainCanvas> mainCanvas_;
};
