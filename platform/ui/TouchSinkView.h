// A view that keeps every touch it is given, so the views it covers never see them: the
// backdrop of the loading overlay, the shade behind an alert.
#pragma once

#include "platform/ui/View.h"

namespace platform::ui {

class TouchSinkView : public View {
  public:
    using View::View;
    void touchesBegan(const Touch&) override {}
    void touchesMoved(const Touch&) override {}
    void touchesEnded(const Touch&) override {}
    void touchesCancelled(const Touch&) override {}
};

}  // namespace platform::ui
