// RuleTileLayer: stacked sublayers of pictures, each with its own image list (layer
// type 9, whole and streamed maps); higher sublayers cover lower ones. A negative image
// id stands for no image.
#pragma once

#include "classes/engine/res/TileLayer.h"

class RuleTileLayer : public TileLayer {
  public:
    RuleTileLayer() : TileLayer(mapformat::kRuleTiles) {}

    int layerSize() const { return sublayerCount(); }

  protected:
    std::string_view flushMessage() const override { return "规则层刷新缓冲区错误！"; }
    bool reportsMissing(int16_t id) const override { return id >= 0; }
};
