// TouchState: the single-touch record that the game view keeps and the input API polls:
// where the touch now down is, where it began, where the last one ended, and whether it
// was pressed or moved. Positions are in screen pixels; -1 means "none".
//
// Only one touch is followed. began/moved/ended/cancelled are the game view's touch
// callbacks with the position already in pixels. A cancelled touch counts as ended, so
// no touch stays pressed after the system takes it away.
#pragma once

#include <cstdint>

class TouchState {
  public:
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kActionPressed = 1;
    static constexpr int32_t kActionMoved = 8;

    void began(int32_t x, int32_t y);
    void moved(int32_t x, int32_t y);
    void ended();
    void cancelled() { ended(); }

    // True when mask & action flags is non-zero and the current point lies in the rectangle
    // (x, y, w, h), edges included.
    bool isPointAction(int32_t mask, int32_t x, int32_t y, int32_t w, int32_t h) const;
    // Current point to none and no action flags; the start and release points stay.
    void resetPoint();
    // Everything back to the start: no touch, nothing pressed, no points.
    void reset() { *this = TouchState(); }

    int32_t curX = kNone, curY = kNone;              // the touch now down
    int32_t startX = kNone, startY = kNone;          // where the touch now down began
    int32_t tempStartX = kNone, tempStartY = kNone;  // the start point, kept after the end
    int32_t releaseX = kNone, releaseY = kNone;      // where the last touch ended
    int32_t actionFlags = 0;                         // kActionPressed | kActionMoved
};
