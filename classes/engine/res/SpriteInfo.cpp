/*
 * Reads an animation body from the stream: a common delay, then per series a frame count, a frame
 * box, a base point and the frames, each loaded by SpriteFrame. Only after the whole body is read
 * without overrun does seriesNum become the series count and each frame fetch its parts. The
 * per-series getters then clamp the series number. drawEx instead ignores a series outside the
 * range and draws one frame offset by its series' base point.
 */
#include "classes/engine/res/SpriteInfo.h"

#include <algorithm>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/SpriteFrame.h"

bool SpriteInfo::load(OvDataInputStream& in) {
    delay = in.readShort();
    // A negative count byte is treated as zero series, so the loop does not run; the same holds
    // for each frame count below.
    const int count = std::max<int>(in.readByte(), 0);
    for (int s = 0; s < count && !in.overrun(); ++s) {
        const int frameCount = std::max<int>(in.readByte(), 0);
        width.push_back(in.readShort());
        height.push_back(in.readShort());
        baseX_Series.push_back(in.readShort());
        baseY_Series.push_back(in.readShort());
        std::vector<std::shared_ptr<SpriteFrame>> series;
        for (int f = 0; f < frameCount && !in.overrun(); ++f) {
            auto frame = std::make_shared<SpriteFrame>();
            if (!frame->load(in)) return false;
            series.push_back(std::move(frame));
        }
        // frameNum holds the number of frames actually loaded, which may be below frameCount if
        // the stream ran out part way.
        frameNum.push_back(static_cast<int32_t>(series.size()));
        frames.push_back(std::move(series));
    }
    // seriesNum stays 0 on any overrun, so every getter then reports no series and drawEx draws
    // nothing.
    if (in.overrun()) return false;
    seriesNum = count;
    for (auto& series : frames)
        for (auto& frame : series)
            frame->obtainParts();
    return true;
}

int SpriteInfo::clampSeries(int series) const {
    // Example: with 3 series, 7 gives 2 and -1 gives 0; callers check seriesNum first, because
    // with none this would still give index 0.
    return std::max(0, std::min(series, seriesNum - 1));
}

int SpriteInfo::getSeriesSize(int series) const {
    return seriesNum ? frameNum[clampSeries(series)] : 0;
}
int SpriteInfo::getWidth(int series) const {
    return seriesNum ? width[clampSeries(series)] : 0;
}
int SpriteInfo::getHeight(int series) const {
    return seriesNum ? height[clampSeries(series)] : 0;
}
int SpriteInfo::getBaseX_series(int series) const {
    return seriesNum ? baseX_Series[clampSeries(series)] : 0;
}
int SpriteInfo::getBaseY_series(int series) const {
    return seriesNum ? baseY_Series[clampSeries(series)] : 0;
}

void SpriteInfo::drawEx(Graphics* g, int pointX, int pointY, int colorIndex, int series, int frameId,
                        int flip) {
    // Unlike the getters, the series is not clamped: one out of range draws nothing.
    if (series < 0 || series >= seriesNum) return;
    if (frameId < 0) frameId = 0;
    if (frameId >= frameNum[series]) return;
    // The base point is subtracted: pointX 100 with baseX 16 draws the frame box from x 84.
    frames[series][frameId]->draw(g, pointX - baseX_Series[series], pointY - baseY_Series[series],
                                  width[series], height[series], colorIndex, flip);
}

void SpriteInfo::draw(Graphics* g, int pointX, int pointY, int flip) {
    // Series 0, frame 0 and colorIndex -1.
    drawEx(g, pointX, pointY, -1, 0, 0, flip);
}
