// Map resources (kind 4) and the streamed blocks of a buffer map, written from plain
// values or from a readable description (see mapFromDescription and blockFromDescription).
// Every number is big-endian; counts must fit the fields they are written to.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/resbuild/ResFileBuilder.h"

namespace resbuild {

struct MapObject {
    int res = 0;
    int colorIndex = -1;  // whole maps only
    int series = 0;       // or the image part of an image
    int x = 0, y = 0;
    int flip = 0;
};

using CodeGrid = std::vector<std::vector<int>>;  // rows of codes

struct MapSublayer {
    std::vector<int> images;
    CodeGrid tiles;
};

// One layer of a whole map. Rows and columns come from the tiles (or, for attributes,
// from the runs and "cols"); a type without a body writes its type byte only.
struct MapLayerSpec {
    int type = 0;
    int tileset = -1, colorIndex = -1, dataType = 0;     // 1
    int tileWidth = 0, tileHeight = 0;                   // 1, 8, 9; 3: the cell size
    int rows = -1, cols = -1;                            // when the grid has no codes (1 with dataType 1, 3)
    CodeGrid tiles;                                      // 1, 8
    std::vector<std::vector<std::pair<int, int>>> runs;  // 3: per row (length, value)
    std::vector<int> images;                             // 8
    std::vector<MapSublayer> sublayers;                  // 9
    std::vector<MapObject> objects;                      // 2, 7
};

Bytes mapBody(int width, int height, const std::vector<MapLayerSpec>& layers);
Bytes mapFile(int id, int width, int height, const std::vector<MapLayerSpec>& layers);

// A layer of a streamed block and its base info.
struct BlockLayerSpec {
    int type = 0;
    int tileWidth = 0, tileHeight = 0;              // 8, 9, 10
    std::vector<int> images;                        // 8
    std::vector<std::vector<int>> sublayerImages;   // 9
};

// One layer's part of an area.
struct AreaItemSpec {
    int type = 0;
    int firstRow = 0, firstCol = 0;                           // 8, 9, 10
    CodeGrid tiles;                                           // 8, 10
    std::vector<std::vector<std::vector<std::pair<int, int>>>> cells;  // 9: rows of cells of (sublayer, code)
    std::vector<MapObject> objects;  // 2, 7 (map pixels; series * 8 + flip packed in a signed byte)
};

struct AreaSpec {
    int row = 0, col = 0;
    std::vector<AreaItemSpec> items;
};

Bytes mapBlock(int width, int height, int areaWidth, int areaHeight, const std::vector<BlockLayerSpec>& layers,
               const std::vector<AreaSpec>& areas);

// A whole map resource from its description:
//   {"id": 50, "kind": 4, "width": 320, "height": 160, "layers": [
//     {"type": 1, "tileset": 10, "colorIndex": -1, "tileWidth": 32, "tileHeight": 32, "tiles": [[0, 1], [2, -1]]},
//     {"type": 2, "objects": [{"res": 11, "series": 0, "x": 40, "y": 60, "flip": 0, "colorIndex": -1}]},
//     {"type": 3, "tileWidth": 16, "tileHeight": 16, "cols": 4, "runs": [[[2, 1], [2, 5]]]},
//     {"type": 7, "objects": [...]},
//     {"type": 8, "tileWidth": 32, "tileHeight": 32, "images": [12, 13], "tiles": [[0, 1]]},
//     {"type": 9, "tileWidth": 32, "tileHeight": 32, "sublayers": [{"images": [12], "tiles": [[0, -1]]}]},
//     {"type": 4}]}
std::pair<int, Bytes> mapFromDescription(const nlohmann::json& description);

// A streamed block from its description:
//   {"block": "b0.bin", "width": 960, "height": 640, "areaWidth": 480, "areaHeight": 320,
//    "layers": [{"type": 8, "tileWidth": 32, "tileHeight": 32, "images": [12]},
//               {"type": 9, "tileWidth": 32, "tileHeight": 32, "sublayerImages": [[12], [13]]},
//               {"type": 10, "tileWidth": 32, "tileHeight": 32}, {"type": 2}],
//    "areas": [{"row": 0, "col": 0, "items": [
//        {"type": 8, "firstRow": 0, "firstCol": 0, "tiles": [[0, 0]]},
//        {"type": 9, "firstRow": 0, "firstCol": 0, "cells": [[[[0, 0], [1, 0]], []]]},
//        {"type": 10, "firstRow": 0, "firstCol": 0, "tiles": [[1]]},
//        {"type": 2, "objects": [{"res": 11, "x": 5, "y": 5, "series": 0, "flip": 0}]}]}]}
Bytes blockFromDescription(const nlohmann::json& description);

}  // namespace resbuild
