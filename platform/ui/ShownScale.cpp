/*
 * Keeps a set scale in a function-local static where zero means unset, so shownScale falls back to
 * the Application's screen scale until a positive value is set.
 */
#include "platform/ui/ShownScale.h"

#include "platform/ui/Application.h"

namespace platform::ui {

namespace {

double& setScale() {
    static double scale = 0;
    return scale;
}

}  // namespace

double shownScale() {
    return setScale() > 0 ? setScale() : Application::shared().screenScale();
}

void setShownScale(double pixelsPerPoint) {
    setScale() = pixelsPerPoint > 0 ? pixelsPerPoint : 0;
}

}  // namespace platform::ui
