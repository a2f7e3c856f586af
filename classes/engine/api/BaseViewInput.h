// BaseViewInput: the game view's touch state, content scale and orientation flag as the
// input API reads and changes them (GameViewInput over BaseView's class operations). It
// is what BaseInput reads unless another view is bound.
#pragma once

#include "classes/engine/api/GameViewInput.h"

class BaseViewInput : public GameViewInput {
  public:
    // The one binding of the process.
    static BaseViewInput& shared();

    int getCurPointX() const override;
    int getCurPointY() const override;
    int getPointStartPosX() const override;
    int getTempPointStartPosX() const override;
    int getTempPointStartPosY() const override;
    void setTempPointStartPosX(int x) override;
    void setTempPointStartPosY(int y) override;
    int getPointReleasePosX() const override;
    int getPointReleasePosY() const override;
    void setPointReleasePosX(int x) override;
    void setPointReleasePosY(int y) override;
    bool isPointAction(int mask, int x, int y, int w, int h) const override;
    void resetPoint() override;
    void clearState() override;
    bool isClearState() const override;
    double getCurContentScaleFactor() const override;
    int getScreenOrientation() const override;
};
