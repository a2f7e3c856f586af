// WapLayer: path lines (layer type 10, streamed maps only). Rows lie half a tile apart and
// the pictures are two tiles wide; code c >= 1 draws entry c - 1 of the path-line table
// that the script sets for every path-line layer of the process.
#pragma once

#include <vector>

#include "classes/engine/res/TileLayer.h"

class WapLayer : public TileLayer {
  public:
    WapLayer() : TileLayer(mapformat::kWap) {}

    // Replaces the process-wide path-line table.
    static void setCachePathLineResIds(std::vector<int16_t> ids);
    static std::vector<int16_t> cachePathLineResIds();

  protected:
    Shape shape() const override { return {1, true, 2}; }
    std::string_view flushMessage() const override { return "wap层刷新缓冲区错误！"; }
    bool reportsMissing(int16_t) const override { return false; }
    int imageIdOf(int sublayer, int code) const override;
    std::shared_ptr<Res> imageOf(int id) const override;
};
