// A game view's touch state for the input API's tests: began, moved and ended touches
// update it as the game view does, and endFrame ends the clear state.
#pragma once

#include "classes/engine/api/GameViewInput.h"

namespace fixtures {

// Every point starts at -1, which stands for no touch; the test calls began, moved and ended
// between frames.
class FakeGameView : public GameViewInput {
  public:
    // Current, start and temp points take the touch, flag bit 1 is set, and any release from an
    // earlier touch is cleared to -1.
    void began(int x, int y) {
        curX = tempX = startX = x;
        curY = tempY = startY = y;
        releaseX = releaseY = -1;
        flags |= 1;
    }
    // Flag 8 marks movement; a move with no start point, as after ended, takes its own point as
    // start and temp.
    void moved(int x, int y) {
        curX = x;
        curY = y;
        releaseX = releaseY = -1;
        if (startX == -1 || startY == -1) {
            startX = tempX = x;
            startY = tempY = y;
        }
        flags |= 8;
    }
    // The release keeps the last current point, so began(300, 50) then ended() gives release (300,
    // 50); flags drop to 0, so isPointAction answers false afterwards.
    void ended() {
        releaseX = curX;
        releaseY = curY;
        curX = curY = startX = startY = -1;
        flags = 0;
    }
    // clearState's mark lasts only until the frame ends.
    void endFrame() { clear = false; }

    int getCurPointX() const override { return curX; }
    int getCurPointY() const override { return curY; }
    int getPointStartPosX() const override { return startX; }
    int getTempPointStartPosX() const override { return tempX; }
    int getTempPointStartPosY() const override { return tempY; }
    void setTempPointStartPosX(int x) override { tempX = x; }
    void setTempPointStartPosY(int y) override { tempY = y; }
    int getPointReleasePosX() const override { return releaseX; }
    int getPointReleasePosY() const override { return releaseY; }
    void setPointReleasePosX(int x) override { releaseX = x; }
    void setPointReleasePosY(int y) override { releaseY = y; }
    // Edges are inclusive: x 300 with w 10 accepts curX 300 to 310.
    bool isPointAction(int mask, int x, int y, int w, int h) const override {
        return (mask & flags) != 0 && curX >= x && curX <= x + w && curY >= y && curY <= y + h;
    }
    // Start, temp and release points are kept.
    void resetPoint() override {
        curX = curY = -1;
        flags = 0;
    }
    void clearState() override {
        resetPoint();
        clear = true;
    }
    bool isClearState() const override { return clear; }
    double getCurContentScaleFactor() const override { return scale; }
    int getScreenOrientation() const override { return orientation; }

    int curX = -1, curY = -1, startX = -1, startY = -1, tempX = -1, tempY = -1, releaseX = -1, releaseY = -1;
    int flags = 0;
    bool clear = false;
    double scale = 2;
    int orientation = 0;
};

}  // namespace fixtures
