// SpriteInfo: the animation resource (kind 3): a set of series, one per action or
// direction, each a list of frames (SpriteFrame) with a frame box, a base point and a
// common delay per frame. The parts' image resources are obtained while the body is read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classes/engine/res/Res.h"

class SpriteFrame;

class SpriteInfo : public Res {
  public:
    // Reads the body; false when it is damaged (nothing is then fetched for its parts).
    bool load(OvDataInputStream& in);

    // Per-series values, the series number limited to the series there are; 0 without series.
    int getSeriesSize(int series) const;
    int getWidth(int series) const;
    int getHeight(int series) const;
    int getBaseX_series(int series) const;
    int getBaseY_series(int series) const;

    int getSeriesNum() const { return seriesNum; }
    int getDelay() const { return delay; }
    const std::vector<std::vector<std::shared_ptr<SpriteFrame>>>& getFrames() const { return frames; }

    void drawEx(Graphics* g, int pointX, int pointY, int colorIndex, int series, int frameId,
                int flip) override;
    void draw(Graphics* g, int pointX, int pointY, int flip) override;
    void destroy() override {}
    void init() override {}

  private:
    int clampSeries(int series) const;

    int32_t seriesNum = 0;
    std::vector<std::vector<std::shared_ptr<SpriteFrame>>> frames;
    std::vector<int32_t> frameNum;
    std::vector<int16_t> baseX_Series, baseY_Series;
    std::vector<int16_t> width, height;
    int16_t delay = 0;
};
