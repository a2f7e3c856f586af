// One finger's event as views receive it: its phase, its identity and where it is on the screen.
#pragma once

#include "platform/ui/Geometry.h"

namespace platform::ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    Point screenPoint;
    // The view the touch began in and its window; both outlive the delivery of this event.
    View* view = nullptr;
    Window* window = nullptr;

    // The touch's position in a view's own coordinates (the screen's when `in` is null).
    Point locationInView(const View* in) const;
};

}  // namespace platform::ui
