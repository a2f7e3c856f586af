#include "classes/shell/TouchState.h"

void TouchState::began(int32_t x, int32_t y) {
    curX = x;
    curY = y;
    releaseX = releaseY = kNone;
    startX = tempStartX = x;
    startY = tempStartY = y;
    actionFlags |= kActionPressed;
}

void TouchState::moved(int32_t x, int32_t y) {
    curX = x;
    curY = y;
    releaseX = releaseY = kNone;
    // A move with no began before it starts the touch where it is.
    if (startX == kNone || startY == kNone) {
        startX = tempStartX = x;
        startY = tempStartY = y;
    }
    actionFlags |= kActionMoved;
}

void TouchState::ended() {
    releaseX = curX;
    releaseY = curY;
    curX = curY = kNone;
    startX = startY = kNone;
    actionFlags = 0;
}

bool TouchState::isPointAction(int32_t mask, int32_t x, int32_t y, int32_t w, int32_t h) const {
    if ((mask & actionFlags) == 0) return false;
    // 64-bit edges: a rectangle near the int range must not wrap round.
    const int64_t right = int64_t{x} + w;
    const int64_t bottom = int64_t{y} + h;
    return x <= curX && curX <= right && y <= curY && curY <= bottom;
}

void TouchState::resetPoint() {
    curX = curY = kNone;
    actionFlags = 0;
}
