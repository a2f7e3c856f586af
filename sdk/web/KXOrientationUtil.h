// KXOrientationUtil: the SDK's windows follow the orientation setting the game chose
// (VIDuvuVez orientation, read afresh on every call), not the device's rotation.
//
//   setting  accepts  lays out for                                 landscape
//   0        1, 2     the status bar's orientation if 1 or 2, else 1  no
//   1        3, 4     4 when the status bar says 4, else 3           yes
//   2        1        1                                              no
//   3        2        2                                              no
//   4        3        3                                              yes
//   5        4        4                                              yes
//   other    none     3                                              no
//
// Orientations are the platform's: 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
#pragma once

class KXOrientationUtil {
  public:
    static bool isMatchInterfaceOrientation(int orientation);
    static int interfaceOrientationOfKXOrientation();
    static unsigned interfaceOrientationMaskOfKXOrientation();
    static bool isKXOrientationLandscape();
    // How far a view laid out for an orientation is turned on the upright screen, as the
    // platform turns a window's root view: 0, pi, pi/2 or -pi/2 (0 for anything else).
    static double rotationOfInterfaceOrientation(int orientation);

    // 1 shifted left by the orientation; 0 from 32 on (and for negative ones).
    static unsigned maskOrientationWithOrientation(int orientation);
    static unsigned maskOrientationPortrait();
    static unsigned maskOrientationPortraitUpsideDown();
    static unsigned maskOrientationLandscapeRight();
    static unsigned maskOrientationLandscapeLeft();
    static unsigned maskOrientationLandscape();
    static unsigned maskOrientationAll();
};
