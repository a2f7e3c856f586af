// RandomTileLayer: per cell one picture from a list of separate images (layer type 8,
// whole and streamed maps). A negative code, or one whose image is missing, is empty.
#pragma once

#include "classes/engine/res/TileLayer.h"

class RandomTileLayer : public TileLayer {
  public:
    RandomTileLayer() : TileLayer(mapformat::kRandomTiles) {}

  protected:
    std::string_view flushMessage() const override { return "随机层刷新缓冲区错误！"; }
    bool reportsMissing(int16_t) const override { return true; }
};
