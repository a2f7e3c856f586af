/*
 * Maps the game's orientation setting, fetched through setting() on each call so that a change
 * applies at once, to what the SDK windows ask: whether an orientation is accepted, which one to
 * lay out for, the mask of allowed ones, and whether the setting is a landscape one. Every mask
 * helper builds on maskOrientationWithOrientation, so each mask has one bit per platform
 * orientation value. rotationOfInterfaceOrientation turns a chosen orientation into the angle its
 * content is turned by.
 */
#include "sdk/web/KXOrientationUtil.h"

#include <numbers>

#include "platform/ui/Application.h"
#include "sdk/core/VIDuvuVez.h"

using namespace platform::ui;

namespace {

// Not cached, so each call sees the current SDK setting; each method here reads it once, so one
// call acts on one value.
int setting() {
    return VIDuvuVez::defaultSDK().orientation();
}

}  // namespace

// Unknown settings accept nothing, so any orientation asked about is refused.
bool KXOrientationUtil::isMatchInterfaceOrientation(int orientation) {
    switch (setting()) {
        case 0:
            return orientation == kOrientationPortrait || orientation == kOrientationPortraitUpsideDown;
        case 1:
            return orientation == kOrientationLandscapeRight || orientation == kOrientationLandscapeLeft;
        case 2:
            return orientation == kOrientationPortrait;
        case 3:
            return orientation == kOrientationPortraitUpsideDown;
        case 4:
            return orientation == kOrientationLandscapeRight;
        case 5:
            return orientation == kOrientationLandscapeLeft;
        default:
            return false;
    }
}

int KXOrientationUtil::interfaceOrientationOfKXOrientation() {
    // Read before the switch even for the fixed settings, but only settings 0 and 1 use it.
    // Example: setting 1 with the status bar at 2 gives 3, since only 4 is kept.
    const int statusBar = Application::shared().statusBarOrientation();
    switch (setting()) {
        case 0:
            return statusBar == kOrientationPortraitUpsideDown ? kOrientationPortraitUpsideDown : kOrientationPortrait;
        case 1:
            return statusBar == kOrientationLandscapeLeft ? kOrientationLandscapeLeft : kOrientationLandscapeRight;
        case 2:
            return kOrientationPortrait;
        case 3:
            return kOrientationPortraitUpsideDown;
        case 5:
            return kOrientationLandscapeLeft;
        default:  // 4, and any other value
            return kOrientationLandscapeRight;
    }
}

// Settings 0 and 1 allow both orientations of their pair, so the platform may rotate between them;
// unknown settings get landscape right's bit, the same orientation
// interfaceOrientationOfKXOrientation lays out for.
unsigned KXOrientationUtil::interfaceOrientationMaskOfKXOrientation() {
    switch (setting()) {
        case 0:
            return maskOrientationPortrait() | maskOrientationPortraitUpsideDown();
        case 1:
            return maskOrientationLandscape();
        case 2:
            return maskOrientationPortrait();
        case 3:
            return maskOrientationPortraitUpsideDown();
        case 5:
            return maskOrientationLandscapeLeft();
        default:
            return maskOrientationLandscapeRight();
    }
}

// Settings 1, 4 and 5 are the ones whose accepted orientations are 3 or 4.
bool KXOrientationUtil::isKXOrientationLandscape() {
    const int s = setting();
    return s == 1 || s == 4 || s == 5;
}

double KXOrientationUtil::rotationOfInterfaceOrientation(int orientation) {
    switch (orientation) {
        case kOrientationPortraitUpsideDown:
            return std::numbers::pi;
        case kOrientationLandscapeRight:
            return std::numbers::pi / 2;
        case kOrientationLandscapeLeft:
            return -std::numbers::pi / 2;
        default:
            return 0;
    }
}

// The guard keeps the shift count between 0 and 31, since shifting a 32-bit unsigned by 32 or by a
// negative count is undefined; for example, orientation 3 gives 1u << 3 = 8.
unsigned KXOrientationUtil::maskOrientationWithOrientation(int orientation) {
    return orientation < 0 || orientation >= 32 ? 0u : 1u << orientation;
}

unsigned KXOrientationUtil::maskOrientationPortrait() {
    return maskOrientationWithOrientation(kOrientationPortrait);
}

unsigned KXOrientationUtil::maskOrientationPortraitUpsideDown() {
    return maskOrientationWithOrientation(kOrientationPortraitUpsideDown);
}

unsigned KXOrientationUtil::maskOrientationLandscapeRight() {
    return maskOrientationWithOrientation(kOrientationLandscapeRight);
}

unsigned KXOrientationUtil::maskOrientationLandscapeLeft() {
    return maskOrientationWithOrientation(kOrientationLandscapeLeft);
}

// With landscape right 3 and landscape left 4 this is 8 | 16 = 24.
unsigned KXOrientationUtil::maskOrientationLandscape() {
    return maskOrientationLandscapeLeft() | maskOrientationLandscapeRight();
}

// 2 | 4 | 8 | 16 = 30; bit 0 is never set.
unsigned KXOrientationUtil::maskOrientationAll() {
    return maskOrientationPortrait() | maskOrientationPortraitUpsideDown() | maskOrientationLandscape();
}
