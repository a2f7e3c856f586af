// AttrLayer: a grid of attribute bytes (layer type 3, whole maps only). It draws nothing;
// the game gives the bytes their meaning.
#pragma once

#include <vector>

#include "classes/engine/res/MapLayer.h"

class AttrLayer : public MapLayer {
  public:
    AttrLayer() : MapLayer(mapformat::kAttributes) {}

    void load(const mapformat::WholeLayer& body) {
        propW = body.tileW;
        propH = body.tileH;
        rows = body.rows;
        cols = body.cols;
        propInfo = body.attributes;
    }
    // The byte at (row, col); 0 outside the grid.
    int attribute(int row, int col) const {
        if (row < 0 || col < 0 || row >= rows || col >= cols) return 0;
        return propInfo[static_cast<size_t>(row) * cols + col];
    }

    int32_t propW = 0, propH = 0, rows = 0, cols = 0;
    std::vector<uint8_t> propInfo;
};
