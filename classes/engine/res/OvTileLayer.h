// OvTileLayer: a grid of tiles cut from one tileset image (layer type 1, whole maps only).
// Code k shows tile k of the tileset, counted row by row; a negative code is empty.
#pragma once

#include <memory>
#include <vector>

#include "classes/engine/res/MapLayer.h"

class Png;

class OvTileLayer : public MapLayer {
  public:
    OvTileLayer() : MapLayer(mapformat::kTileGrid) {}

    // Takes the decoded body and obtains the tileset, waiting for it.
    void load(const mapformat::WholeLayer& body);
    void paint(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) override;

    int16_t basePicID = -1;
    std::shared_ptr<Png> basePic;
    int32_t indexColor = 0;
    int32_t rows = 0, cols = 0;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t dataType = 0;
    std::vector<int8_t> tiles;
};
