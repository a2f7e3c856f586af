// A spinner: a busy sign that turns while it is animating and, by default, is hidden while it
// is not.
#pragma once

#include "platform/ui/View.h"

namespace platform::ui {

class ActivityIndicatorView : public View {
  public:
    enum class Style { WhiteLarge, White, Gray };

    explicit ActivityIndicatorView(Style style = Style::White);

    Style style() const { return style_; }
    bool isAnimating() const { return animating_; }
    void startAnimating();
    void stopAnimating();
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

  private:
    Style style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace platform::ui
