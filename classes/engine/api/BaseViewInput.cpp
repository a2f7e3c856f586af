/*
 * Gives input code a single object whose members forward one by one to BaseView's static pointer,
 * tap-test, state, scale and orientation calls. It keeps no state of its own, so every value read
 * through it is BaseView's current value, and a set here is seen by anything reading BaseView
 * directly.
 */
#include "classes/engine/api/BaseViewInput.h"

#include "classes/shell/BaseView.h"

// A function-local static, built on the first call. Every caller shares the same object.
BaseViewInput& BaseViewInput::shared() {
    static BaseViewInput binding;
    return binding;
}

int BaseViewInput::getCurPointX() const {
    return BaseView::getCurPointX();
}
int BaseViewInput::getCurPointY() const {
    return BaseView::getCurPointY();
}
int BaseViewInput::getPointStartPosX() const {
    return BaseView::getPointStartPosX();
}
int BaseViewInput::getTempPointStartPosX() const {
    return BaseView::getTempPointStartPosX();
}
int BaseViewInput::getTempPointStartPosY() const {
    return BaseView::getTempPointStartPosY();
}
void BaseViewInput::setTempPointStartPosX(int x) {
    BaseView::setTempPointStartPosX(x);
}
void BaseViewInput::setTempPointStartPosY(int y) {
    BaseView::setTempPointStartPosY(y);
}
int BaseViewInput::getPointReleasePosX() const {
    return BaseView::getPointReleasePosX();
}
int BaseViewInput::getPointReleasePosY() const {
    return BaseView::getPointReleasePosY();
}
void BaseViewInput::setPointReleasePosX(int x) {
    BaseView::setPointReleasePosX(x);
}
void BaseViewInput::setPointReleasePosY(int y) {
    BaseView::setPointReleasePosY(y);
}
// The answer comes entirely from BaseView's pointer state at the time of the call.
bool BaseViewInput::isPointAction(int mask, int x, int y, int w, int h) const {
    return BaseView::isPointAction(mask, x, y, w, h);
}
void BaseViewInput::resetPoint() {
    BaseView::resetPoint();
}
void BaseViewInput::clearState() {
    BaseView::clearState();
}
bool BaseViewInput::isClearState() const {
    return BaseView::isClearState();
}
double BaseViewInput::getCurContentScaleFactor() const {
    return BaseView::getCurContentScaleFactor();
}
int BaseViewInput::getScreenOrientation() const {
    return BaseView::getScreenOrientation();
}
