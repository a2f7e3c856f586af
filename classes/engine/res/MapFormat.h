// MapFormat: the two byte forms of a map, decoded into plain values that hold no live
// map state: a whole map (the body of a map resource) and a streamed block (the areas a
// buffer map receives). Decoding checks everything before anything is used, so a map or
// block that cannot be read safely is refused whole: no field is read outside its bytes,
// counts and sizes are checked against the bytes present, tile and area sizes must be
// positive and every item with a body must match its layer. Types without a body (layer
// entries and area items alike) take their type byte and are skipped. What only names
// nothing (a code past its image list, a rule pair for a sublayer the layer lacks) is
// kept: the layers skip it where they draw.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OvDataInputStream;

namespace mapformat {

// Layer type codes.
constexpr int kTileGrid = 1;
constexpr int kScenery = 2;
constexpr int kAttributes = 3;
constexpr int kActors = 7;
constexpr int kRandomTiles = 8;
constexpr int kRuleTiles = 9;
constexpr int kWap = 10;

// Streamed rule pairs address sublayers in three bits.
constexpr int kMaxRuleSublayers = 8;

// --- whole maps -------------------------------------------------------------------------

struct WholeObject {
    int16_t resId = 0;
    int8_t colorIndex = 0;
    int8_t seriesOrPart = 0;  // actors: series * 8 + flip in the packed value below
    int16_t x = 0, y = 0;
    int8_t flip = 0;
};

struct WholeLayer {
    int type = 0;
    // 1
    int16_t tilesetId = -1;
    int8_t colorIndex = 0;
    int8_t dataType = 0;
    // 1, 3, 8, 9: grid; 3: cell size in tileW/tileH
    int16_t rows = 0, cols = 0, tileW = 0, tileH = 0;
    // 1, 8: rows * cols codes; 9: sublayer * rows * cols codes
    std::vector<int8_t> tiles;
    // 3
    std::vector<uint8_t> attributes;
    // 8: one list; 9: one list per sublayer
    std::vector<std::vector<int16_t>> imageIds;
    // 2, 7
    std::vector<WholeObject> objects;
};

struct WholeMap {
    int16_t width = 0, height = 0;
    std::vector<WholeLayer> layers;
};

// Reads a whole map from the reader's position. None, with the reason, when damaged.
std::optional<WholeMap> decodeWholeMap(OvDataInputStream& in, std::string& why);

// --- streamed blocks --------------------------------------------------------------------

struct AreaObject {
    int16_t resId = 0;
    int16_t x = 0, y = 0;
    int8_t packed = 0;  // series * 8 + flip, a signed byte: series 16-31 keep flip 0 only
    int series() const { return (packed / 8) & 31; }  // the division truncates toward zero
    int flip() const { return packed & 7; }
};

struct ObjectArea {
    std::vector<AreaObject> objects;
};

// The tiles one area carries: rows x cols codes, per sublayer for rule layers
// (sublayer-major, then row-major; -1 where a rule cell names no code). A rule area has
// the sublayers of its block's layer, and more when a pair names a higher one.
struct TileArea {
    int16_t firstRow = 0, firstCol = 0;
    int rows = 0, cols = 0;
    int sublayers = 1;
    std::vector<int8_t> codes;
    int8_t code(int sublayer, int row, int col) const { return codes[(sublayer * rows + row) * cols + col]; }
};

struct BlockLayer {
    int type = 0;
    int16_t tileW = 0, tileH = 0;
    std::vector<std::vector<int16_t>> imageIds;  // 8: one list; 9: one per sublayer
};

// One layer's part of one area: objects (2, 7) or tiles (8, 9, 10). An item of another
// type has no body: it holds neither and is skipped.
struct AreaItem {
    int type = 0;
    std::shared_ptr<const ObjectArea> objects;
    std::shared_ptr<const TileArea> tiles;
    bool hasBody() const { return objects || tiles; }
};

struct BlockArea {
    int16_t row = 0, col = 0;
    std::vector<AreaItem> items;  // item j belongs to layer j (an item without a body to none)
};

struct MapBlock {
    int16_t width = 0, height = 0, areaW = 0, areaH = 0;
    std::vector<BlockLayer> layers;  // the types that make a layer, in order
    std::vector<BlockArea> areas;
};

// Reads one streamed block (the whole buffer). None, with the reason, when damaged.
std::optional<MapBlock> decodeMapBlock(OvDataInputStream& in, std::string& why);

// An area's key: row in the high half, column in the low half.
inline int32_t areaKey(int row, int col) {
    return static_cast<int32_t>(static_cast<uint32_t>(row) << 16 | (static_cast<uint32_t>(col) & 0xFFFF));
}

}  // namespace mapformat
