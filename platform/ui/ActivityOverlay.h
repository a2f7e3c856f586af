// The loading overlay: a half-transparent black backdrop over a whole view, holding a large
// white spinner with a line of white text below it. While it is up it takes every touch meant
// for the view beneath.
//
// There is one backdrop per overlay and per view: showing again replaces the earlier backdrop
// (and any overlay backdrop another overlay left in the view), so one hide always clears the
// view. The backdrop goes when the overlay is hidden or destroyed, at once or, hidden with its
// animation, after fading out.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform::ui {

class ActivityOverlay {
  public:
    // Marks the backdrop, so the overlay finds it in a view.
    static constexpr int kBackdropTag = 9999;
    static constexpr int kSpinnerSide = 32;
    static constexpr int kLabelWidth = 80;
    static constexpr int kLabelHeight = 20;
    static constexpr double kFontSize = 15;
    static constexpr double kBackdropAlpha = 0.5;
    // How long the backdrop takes to fade out when hidden with its animation.
    static constexpr double kHideSeconds = 0.3;

    ActivityOverlay() = default;
    ~ActivityOverlay();
    ActivityOverlay(const ActivityOverlay&) = delete;
    ActivityOverlay& operator=(const ActivityOverlay&) = delete;

    // Covers `view` (its bounds, in whole points) with a new backdrop on top of its subviews.
    // The overlay does not keep the view alive.
    void show(const std::shared_ptr<View>& view, std::string text);
    // Takes the backdrop away; does nothing when none is up.
    void hide();
    // Fades the backdrop out over kHideSeconds and then takes it away; it lets the touches
    // through meanwhile. The overlay lets go of it at once: it no longer shows, and destroying
    // it does not cut the fade short (a new backdrop in the same view takes the fading one's
    // place at once).
    void hideAnimated();
    bool isShowing() const;

    // The parts now up; null when hidden.
    View* backdrop() const;
    ActivityIndicatorView* spinner() const;
    Label* label() const;

  private:
    std::weak_ptr<View> backdrop_;
    std::weak_ptr<ActivityIndicatorView> spinner_;
    std::weak_ptr<Label> label_;
};

}  // namespace platform::ui
