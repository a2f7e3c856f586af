// The application's state as the game view sees it: whether frames run. Set by the
// application delegate on the lifecycle callbacks; read by the frame loop and by sound.
#pragma once

#include <cstdint>

enum ViewStatus : int32_t {
    kViewStatusActive = 0,              // frames run
    kViewStatusEnteringForeground = 1,  // no frames
    kViewStatusBackground = 2,          // no frames
    kViewStatusResigningActive = 3,     // alerts, system overlays: frames still run
};

// Whether a frame runs while the application is in this state.
inline bool framesRunIn(int32_t status) {
    return status != kViewStatusEnteringForeground && status != kViewStatusBackground;
}
