// The thin load-progress bar under the navigation bar: a track with a filled part.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/ui/View.h"

class KXProgressView : public platform::ui::View {
  public:
    explicit KXProgressView(const platform::ui::Rect& frame)
        : View(frame), fill_(std::make_shared<platform::ui::View>()) {
        setBackgroundColor({0.85, 0.85, 0.85, 1});
        fill_->setBackgroundColor({0.0, 0.48, 1.0, 1});
        addSubview(fill_);
        // Sizing the fill here gives it zero width at the starting progress of 0.
        layout();
    }
    double progress() const { return progress_; }
    void setProgress(double progress) {
        // Clamped so the fill never goes past the track or gets a negative width: 1.7 becomes 1
        // and -0.2 becomes 0.
        progress_ = std::clamp(progress, 0.0, 1.0);
        layout();
    }

  protected:
    // The fill is sized from the bounds, so a resize has to redo it or the fill keeps its old
    // width.
    void didChangeBoundsSize() override { layout(); }

  private:
    // The fill's width is the track's width times progress: a 320-point bar at 0.25 fills 80
    // points, at full height.
    void layout() { fill_->setFrame({0, 0, bounds().width() * progress_, bounds().height()}); }

    std::shared_ptr<platform::ui::View> fill_;
    double progress_ = 0;
};
