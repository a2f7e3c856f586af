// GameViewInput: what the input API reads from and changes in the game view: its polled
// touch state (current, start, temporary start and release points, the action flags and
// the clear-state flag), its content scale and its screen orientation flag.
//
// BaseViewInput reads BaseView's class state; tests bind their own with
// BaseInput::setGameView. With none bound there is no touch: points read -1 and nothing is
// pressed.
#pragma once

class GameViewInput {
  public:
    virtual ~GameViewInput() = default;

    virtual int getCurPointX() const = 0;
    virtual int getCurPointY() const = 0;
    virtual int getPointStartPosX() const = 0;
    virtual int getTempPointStartPosX() const = 0;
    virtual int getTempPointStartPosY() const = 0;
    virtual void setTempPointStartPosX(int x) = 0;
    virtual void setTempPointStartPosY(int y) = 0;
    virtual int getPointReleasePosX() const = 0;
    virtual int getPointReleasePosY() const = 0;
    virtual void setPointReleasePosX(int x) = 0;
    virtual void setPointReleasePosY(int y) = 0;
    // mask AND the action flags is not 0, and the current point lies in [x, x + w] x
    // [y, y + h], edges included.
    virtual bool isPointAction(int mask, int x, int y, int w, int h) const = 0;
    // Current point -1, flags 0.
    virtual void resetPoint() = 0;
    // resetPoint, and every touch query reads as no touch until the frame ends.
    virtual void clearState() = 0;
    virtual bool isClearState() const = 0;

    // Pixels per point.
    virtual double getCurContentScaleFactor() const = 0;
    // 1 when the screen's width and height are swapped (landscape).
    virtual int getScreenOrientation() const = 0;
};
