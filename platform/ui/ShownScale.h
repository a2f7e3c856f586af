// The pixels per point of the screen as shown: the scale the compositor draws the views at (the
// game's content scale), which views that draw their own pictures (a web page's frames) use to
// be as sharp as the screen. Until it is set, the device screen's scale. Main thread only.
#pragma once

namespace platform::ui {

double shownScale();
// A scale of 0 or less forgets the one set.
void setShownScale(double pixelsPerPoint);

}  // namespace platform::ui
