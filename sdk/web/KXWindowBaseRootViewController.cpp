/*
 * Reports KXOrientationUtil's every-orientation mask as the supported orientations.
 */
#include "sdk/web/KXWindowBaseRootViewController.h"

#include "sdk/web/KXOrientationUtil.h"

unsigned KXWindowBaseRootViewController::supportedInterfaceOrientations() const {
    return KXOrientationUtil::maskOrientationAll();
}
