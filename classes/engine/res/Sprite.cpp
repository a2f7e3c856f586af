/*
 * Drives one instance of an animation. sprite() creates it, and play() or showFrame() choose a
 * series and frame. run() moves to the next frame once the animation's delay has passed and counts
 * loops. draw() passes the current series, frame and palette to the shared SpriteInfo, and
 * destroySprInfo also empties that animation's slot in the ResManager table.
 */
#include "classes/engine/res/Sprite.h"

#include <chrono>

#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/SpriteInfo.h"
#include "platform/foundation/Clock.h"

namespace {

// Playback runs on the monotonic clock, so a wall clock set back does not stall it.
int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::current().now()).count();
}

}  // namespace

std::shared_ptr<Sprite> Sprite::sprite(std::shared_ptr<SpriteInfo> info, int locX, int locY) {
    auto sprite = std::make_shared<Sprite>();
    sprite->spInfo = std::move(info);
    sprite->x = locX;
    sprite->y = locY;
    return sprite;
}

void Sprite::move(int moveX, int moveY) {
    x = moveX;
    y = moveY;
}

void Sprite::run() {
    if (!isPlaying || !spInfo) return;
    const int seriesCount = spInfo->getSeriesNum();
    if (seriesCount <= 0) return;  // nothing to play
    // A series index that is out of range, for example after the animation changed, starts again
    // at series 0.
    if (curSeries >= seriesCount || curSeries < 0) curSeries = 0;
    // Example: with a delay of 100 and the last advance at 1000, a tick at 1100 waits and a tick
    // at 1101 advances; the first tick after creation always advances.
    if (!hasRun || nowMillis() - lastRunTime > spInfo->getDelay()) {
        ++curFrame;
        lastRunTime = nowMillis();
        hasRun = true;
    }
    // Past the last frame the sprite wraps to frame 0. A negative loopTime repeats forever;
    // otherwise each wrap counts one loop until loopTime reaches loopTimeMax. With loop 2, the
    // wraps at loopTime 0 and 1 go on and the third stops playback, so the series plays three
    // times.
    if (curFrame >= spInfo->getSeriesSize(curSeries)) {
        curFrame = 0;
        if (loopTime < 0) return;
        if (loopTime < loopTimeMax) {
            ++loopTime;
            return;
        }
        isPlaying = false;
    }
}

void Sprite::play(int series, int loop) {
    if (loop <= 0) {
        loopTime = loop;
    } else {
        loopTime = 0;
        loopTimeMax = loop;
    }
    // Asking again for the series already playing only resets the loop counters, so the animation
    // does not jump back to frame 0.
    if (series == curSeries && isPlaying) return;
    curFrame = 0;
    // showFrame clears isPlaying when it was set, because its default argument is false, so it is
    // set again just below.
    showFrame(series, 0);
    isPlaying = true;
}

void Sprite::showFrame(int series, int frame, bool playing) {
    if (!spInfo || series < 0 || series >= spInfo->getSeriesNum()) return;
    if (frame < 0 || frame >= spInfo->getSeriesSize(series)) return;
    curSeries = series;
    curFrame = frame;
    if (isPlaying) isPlaying = playing;
}

void Sprite::setSpriteInfo(std::shared_ptr<SpriteInfo> info) {
    spInfo = std::move(info);
    if (!spInfo) return;
    const int seriesCount = spInfo->getSeriesNum();
    // The position is clamped to the new animation's last series and frame, so a shorter animation
    // keeps it in range.
    if (curSeries >= seriesCount) curSeries = seriesCount > 0 ? seriesCount - 1 : 0;
    const int frameCount = spInfo->getSeriesSize(curSeries);
    if (curFrame >= frameCount) curFrame = frameCount > 0 ? frameCount - 1 : 0;
}

void Sprite::destroySprInfo(bool flag) {
    if (!spInfo) return;
    if (flag) spInfo->destroy();
    // The slot is emptied by the animation's resource id before the pointer is dropped, while
    // resId can still be read.
    ResManager::clearRes(spInfo->resId);
    spInfo.reset();
}

void Sprite::draw(Graphics* g, int offX, int offY, int manipulation) {
    if (!enable || !visable || !spInfo) return;
    spInfo->drawEx(g, x - offX, y - offY, colorIndex, curSeries, curFrame, manipulation);
}
