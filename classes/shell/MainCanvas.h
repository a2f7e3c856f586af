// MainCanvas: the application's game view. Its engine start adds to the view's own: the
// engine's ext interface for the script, then the game object (GameMain), started at once.
#pragma once

#include <memory>

#include "classes/shell/BaseView.h"

class MainCanvas : public BaseView {
  public:
    // As BaseView::create.
    static std::shared_ptr<MainCanvas> create(const platform::ui::Rect& frame);

  protected:
    using BaseView::BaseView;
    void startEngine() override;
};
