/*
 * Serializes map resources and streamed map blocks into big-endian byte strings. Every field goes
 * through Writer, which range-checks the value against its field width and throws BuildError
 * naming the field, so a build either yields a whole buffer or fails. mapFile puts an id and kind
 * byte in front of mapBody. mapBlock writes the layers' base info, then every area position, then
 * each area's items. mapFromDescription and blockFromDescription fill the spec structs from JSON
 * and turn json library exceptions into BuildError.
 */
#include "tools/resbuild/MapFileBuilder.h"

#include <algorithm>
#include <string>

namespace resbuild {
namespace {

// Collects output in out; each writer checks the range before appending, so a value that throws
// adds nothing.
class Writer {
  public:
    void s8(int v, const char* what) {
        if (v < -128 || v > 127) throw BuildError(std::string(what) + " does not fit a signed byte");
        out.push_back(static_cast<uint8_t>(v));
    }
    void u8(int v, const char* what) {
        if (v < 0 || v > 255) throw BuildError(std::string(what) + " does not fit a byte");
        out.push_back(static_cast<uint8_t>(v));
    }
    void s16(int v, const char* what) {
        if (v < -32768 || v > 32767) throw BuildError(std::string(what) + " does not fit 16 bits");
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    // The size is clamped before the int cast so a huge count cannot wrap back into range; any
    // count above 127 still throws, e.g. 200 objects fail as not fitting a signed byte.
    void count8(size_t n, const char* what) { s8(static_cast<int>(std::min<size_t>(n, 1000)), what); }
    // Same for 16-bit counts: anything above 32767 throws.
    void count16(size_t n, const char* what) { s16(static_cast<int>(std::min<size_t>(n, 100000)), what); }

    Bytes out;
};

// Column count of a grid, requiring every row to match the first row's length; an empty grid has
// zero columns and passes.
int gridCols(const CodeGrid& grid) {
    const size_t cols = grid.empty() ? 0 : grid[0].size();
    for (const auto& row : grid)
        if (row.size() != cols) throw BuildError("the rows of a tile grid differ in length");
    return static_cast<int>(cols);
}

void putCodes(Writer& w, const CodeGrid& grid, bool unsignedCodes) {
    for (const auto& row : grid)
        for (int code : row) {
            // Unsigned codes are masked to a byte and never throw, so -1 is written as 255; signed
            // codes must lie in -128..127.
            if (unsignedCodes)
                w.u8(code & 0xFF, "a tile code");
            else
                w.s8(code, "a tile code");
        }
}

void putIds(Writer& w, const std::vector<int>& ids) {
    // An image list is a signed-byte count, so at most 127 ids, followed by one 16-bit id each.
    w.count8(ids.size(), "an image count");
    for (int id : ids)
        w.s16(id, "an image id");
}

void putWholeLayer(Writer& w, const MapLayerSpec& l) {
    // The type byte is always written; types other than 1, 2, 3, 7, 8 and 9 stop after it.
    w.u8(l.type, "a layer type");
    switch (l.type) {
        case 1: {
            w.s16(l.tileset, "a tileset id");
            w.s8(l.colorIndex, "a colour index");
            // dataType 1 means the layer carries no codes: rows and cols come from the spec fields
            // and no grid follows. Any other data type takes its size from tiles and writes them
            // unsigned.
            const bool cells = l.dataType != 1;
            w.s16(cells ? static_cast<int>(l.tiles.size()) : l.rows, "rows");
            w.s16(cells ? gridCols(l.tiles) : l.cols, "columns");
            w.s16(l.tileWidth, "a tile width");
            w.s16(l.tileHeight, "a tile height");
            w.s8(l.dataType, "a data type");
            if (cells) putCodes(w, l.tiles, true);
            return;
        }
        case 2:
        case 7:
            // Two zero shorts come before the objects of an object layer; a value of 0 cannot
            // throw, so their field names are left empty.
            w.s16(0, "");
            w.s16(0, "");
            w.count16(l.objects.size(), "an object count");
            // Each object takes nine bytes: resource, colour index, series, x, y and flip.
            for (const MapObject& o : l.objects) {
                w.s16(o.res, "a resource id");
                w.s8(o.colorIndex, "a colour index");
                w.s8(o.series, "a series");
                w.s16(o.x, "x");
                w.s16(o.y, "y");
                w.s8(o.flip, "a flip");
            }
            return;
        case 3:
            w.s16(l.tileWidth, "a cell width");
            w.s16(l.tileHeight, "a cell height");
            w.s16(static_cast<int>(l.runs.size()), "rows");
            w.s16(l.cols, "columns");
            for (const auto& row : l.runs) {
                // Each run takes two bytes, so the count is twice the runs and a row holds at most
                // 63 runs; e.g. the row [[2,1],[2,5]] writes 4, 2, 1, 2, 5.
                w.count8(row.size() * 2, "a run byte count");
                for (const auto& [length, value] : row) {
                    w.s8(length, "a run length");
                    w.u8(value, "an attribute");
                }
            }
            return;
        case 8:
            w.s16(l.tileWidth, "a tile width");
            w.s16(l.tileHeight, "a tile height");
            w.s16(static_cast<int>(l.tiles.size()), "rows");
            w.s16(gridCols(l.tiles), "columns");
            putIds(w, l.images);
            // Codes of this type are written signed, unlike the unsigned codes of type 1.
            putCodes(w, l.tiles, false);
            return;
        case 9: {
            // The first sublayer's grid fixes the size for all of them; with no sublayers the size
            // is 0 by 0 and only a count of 0 follows.
            const CodeGrid& shape = l.sublayers.empty() ? CodeGrid{} : l.sublayers[0].tiles;
            w.s16(l.tileWidth, "a tile width");
            w.s16(l.tileHeight, "a tile height");
            w.s16(static_cast<int>(shape.size()), "rows");
            w.s16(gridCols(shape), "columns");
            w.count8(l.sublayers.size(), "a sublayer count");
            // All image lists come first, then each sublayer's codes in the same order, each grid
            // checked against the first one's size.
            for (const MapSublayer& s : l.sublayers)
                putIds(w, s.images);
            for (const MapSublayer& s : l.sublayers) {
                if (s.tiles.size() != shape.size() || gridCols(s.tiles) != gridCols(shape))
                    throw BuildError("the sublayers of a rule layer differ in size");
                putCodes(w, s.tiles, false);
            }
            return;
        }
        default:
            return;
    }
}

void putBaseInfo(Writer& w, const BlockLayerSpec& l) {
    w.u8(l.type, "a layer type");
    // Only types 8, 9 and 10 carry base info; type 10 writes the tile size alone.
    if (l.type != 8 && l.type != 9 && l.type != 10) return;
    w.s16(l.tileWidth, "a tile width");
    w.s16(l.tileHeight, "a tile height");
    if (l.type == 8) putIds(w, l.images);
    if (l.type == 9) {
        w.count8(l.sublayerImages.size(), "a sublayer count");
        for (const auto& ids : l.sublayerImages)
            putIds(w, ids);
    }
}

// An item's row and column counts are signed bytes, so it covers at most 127 by 127 tiles, while
// its first row and column take 16 bits.
void putTileHead(Writer& w, const AreaItemSpec& item, int rows, int cols) {
    w.s16(item.firstRow, "a first tile row");
    w.s8(rows, "rows");
    w.s16(item.firstCol, "a first tile column");
    w.s8(cols, "columns");
}

void putAreaItem(Writer& w, const AreaItemSpec& item) {
    w.u8(item.type, "an item type");
    switch (item.type) {
        case 2:
        case 7:
            w.count16(item.objects.size(), "an object count");
            for (const MapObject& o : item.objects) {
                // The byte is read signed, series = (packed / 8) & 31: series 16-31 read
                // back as written only with flip 0.
                if (o.series < 0 || o.series > 31 || o.flip < 0 || o.flip > 7 ||
                    (o.series > 15 && o.flip != 0))
                    throw BuildError(
                        "a streamed object packs series 0-15 with flip 0-7, or 16-31 with flip 0");
                w.s16(o.res, "a resource id");
                w.s16(o.x, "x");
                w.s16(o.y, "y");
                // Series sits above the low three bits that hold flip, e.g. series 3 with flip 5
                // gives 29 and series 20 with flip 0 gives 160.
                w.u8(o.series * 8 + o.flip, "a packed series and flip");
            }
            return;
        case 8:
        case 10:
            putTileHead(w, item, static_cast<int>(item.tiles.size()), gridCols(item.tiles));
            putCodes(w, item.tiles, false);
            return;
        case 9: {
            // Columns come from the first row of cells, and each later row must match it.
            const size_t cols = item.cells.empty() ? 0 : item.cells[0].size();
            putTileHead(w, item, static_cast<int>(item.cells.size()), static_cast<int>(cols));
            for (const auto& row : item.cells) {
                if (row.size() != cols) throw BuildError("the rows of a rule area differ in length");
                for (const auto& cell : row) {
                    // A cell is a pair count followed by one byte per pair.
                    w.count8(cell.size(), "a pair count");
                    for (const auto& [sub, code] : cell) {
                        if (sub < 0 || sub > 7 || code < 0 || code > 31)
                            throw BuildError("a rule pair packs sublayer 0-7 and code 0-31");
                        // Sublayer takes the top three bits and code the low five, e.g. sublayer 1
                        // with code 5 gives 37, and the highest pair, 7 and 31, gives 255.
                        w.u8(sub * 32 + code, "a rule pair");
                    }
                }
            }
            return;
        }
        default:
            return;
    }
}

CodeGrid gridOf(const nlohmann::json& d, const char* key) {
    // A missing key gives an empty grid; a value of the wrong shape throws a json exception, which
    // the callers convert.
    return d.value(key, CodeGrid{});
}

std::vector<MapObject> objectsOf(const nlohmann::json& d) {
    std::vector<MapObject> objects;
    for (const auto& o : d.value("objects", nlohmann::json::array()))
        objects.push_back({o.at("res").get<int>(), o.value("colorIndex", -1), o.value("series", 0), o.value("x", 0),
                           o.value("y", 0), o.value("flip", 0)});
    return objects;
}

}  // namespace

// Width, height, a layer count of at most 127, then each layer in order.
Bytes mapBody(int width, int height, const std::vector<MapLayerSpec>& layers) {
    Writer w;
    w.s16(width, "a map width");
    w.s16(height, "a map height");
    w.count8(layers.size(), "a layer count");
    for (const MapLayerSpec& l : layers)
        putWholeLayer(w, l);
    return w.out;
}

Bytes mapFile(int id, int width, int height, const std::vector<MapLayerSpec>& layers) {
    Writer w;
    w.s16(id, "an id");
    // Kind 4 marks a map resource; the id must fit a signed short.
    w.u8(4, "a kind");
    const Bytes body = mapBody(width, height, layers);
    w.out.insert(w.out.end(), body.begin(), body.end());
    return w.out;
}

Bytes mapBlock(int width, int height, int areaWidth, int areaHeight, const std::vector<BlockLayerSpec>& layers,
               const std::vector<AreaSpec>& areas) {
    Writer w;
    w.s16(width, "a map width");
    w.s16(height, "a map height");
    w.s16(areaWidth, "an area width");
    w.s16(areaHeight, "an area height");
    w.count8(layers.size(), "a layer count");
    for (const BlockLayerSpec& l : layers)
        putBaseInfo(w, l);
    w.count8(areas.size(), "an area count");
    // Every position is written before any item list, both in the order of areas.
    for (const AreaSpec& a : areas) {
        w.s16(a.row, "an area row");
        w.s16(a.col, "an area column");
    }
    for (const AreaSpec& a : areas) {
        w.count8(a.items.size(), "an item count");
        for (const AreaItemSpec& item : a.items)
            putAreaItem(w, item);
    }
    return w.out;
}

// Layers are read before the id, so a bad layer is reported before a missing id; "kind" is not
// read here.
std::pair<int, Bytes> mapFromDescription(const nlohmann::json& d) {
    try {
        std::vector<MapLayerSpec> layers;
        for (const auto& l : d.value("layers", nlohmann::json::array())) {
            MapLayerSpec spec;
            spec.type = l.at("type").get<int>();
            spec.tileset = l.value("tileset", -1);
            spec.colorIndex = l.value("colorIndex", -1);
            spec.dataType = l.value("dataType", 0);
            spec.tileWidth = l.value("tileWidth", 0);
            spec.tileHeight = l.value("tileHeight", 0);
            spec.rows = l.value("rows", -1);
            spec.cols = l.value("cols", -1);
            spec.tiles = gridOf(l, "tiles");
            spec.runs = l.value("runs", std::vector<std::vector<std::pair<int, int>>>{});
            spec.images = l.value("images", std::vector<int>{});
            for (const auto& s : l.value("sublayers", nlohmann::json::array()))
                spec.sublayers.push_back({s.value("images", std::vector<int>{}), gridOf(s, "tiles")});
            spec.objects = objectsOf(l);
            layers.push_back(std::move(spec));
        }
        const int id = d.at("id").get<int>();
        return {id, mapFile(id, d.at("width").get<int>(), d.at("height").get<int>(), layers)};
    } catch (const nlohmann::json::exception& e) {
        throw BuildError(std::string("bad map description: ") + e.what());
    }
}

Bytes blockFromDescription(const nlohmann::json& d) {
    try {
        std::vector<BlockLayerSpec> layers;
        for (const auto& l : d.value("layers", nlohmann::json::array()))
            layers.push_back({l.at("type").get<int>(), l.value("tileWidth", 0), l.value("tileHeight", 0),
                              l.value("images", std::vector<int>{}),
                              l.value("sublayerImages", std::vector<std::vector<int>>{})});
        std::vector<AreaSpec> areas;
        for (const auto& a : d.value("areas", nlohmann::json::array())) {
            // An area's row and column are required.
            AreaSpec area{a.at("row").get<int>(), a.at("col").get<int>(), {}};
            for (const auto& i : a.value("items", nlohmann::json::array())) {
                AreaItemSpec item;
                item.type = i.at("type").get<int>();
                item.firstRow = i.value("firstRow", 0);
                item.firstCol = i.value("firstCol", 0);
                item.tiles = gridOf(i, "tiles");
                item.cells = i.value("cells", decltype(item.cells){});
                item.objects = objectsOf(i);
                area.items.push_back(std::move(item));
            }
            areas.push_back(std::move(area));
        }
        // The "block" file name is not read here.
        return mapBlock(d.at("width").get<int>(), d.at("height").get<int>(), d.at("areaWidth").get<int>(),
                        d.at("areaHeight").get<int>(), layers, areas);
    } catch (const nlohmann::json::exception& e) {
        throw BuildError(std::string("bad block description: ") + e.what());
    }
}

}  // namespace resbuild
