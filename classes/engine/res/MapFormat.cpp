/*
 * Decodes the two binary map formats, a whole map and a streamed block of areas, from an
 * OvDataInputStream into plain structs without touching any live map. Every read goes through
 * Checked, which keeps the first reason for refusal in why and reports failure once the stream
 * overruns. A count is compared with the bytes left before the items it counts are read. Both
 * decoders return none when refused. A block lists its layers, then every area's position, then
 * each area's items, with item j belonging to the j-th layer kept in the block.
 */
#include "classes/engine/res/MapFormat.h"

#include <algorithm>
#include <utility>

#include "classes/engine/core/OvDataInputStream.h"

namespace mapformat {
namespace {

// Reads fields and remembers the first reason the data is refused; once refused,
// everything after is ignored by the callers' checks.
class Checked {
  public:
    Checked(OvDataInputStream& in, std::string& why) : in_(in), why_(why) {}

    // Also false once the stream has overrun, even when no reason has been recorded yet.
    bool ok() const { return ok_ && !in_.overrun(); }
    bool fail(const char* reason) {
        // Only the first reason is kept, and later failures do not overwrite it.
        if (ok_) why_ = reason;
        ok_ = false;
        return false;
    }
    // The data ended inside a field.
    bool finish() {
        // ok alone records no reason for an overrun, and this call turns a silent overrun into
        // one.
        if (ok_ && in_.overrun()) fail("the data ends inside a field");
        return ok_;
    }

    int8_t s8() { return in_.readByte(); }
    int u8() { return in_.read(); }
    int16_t s16() { return in_.readShort(); }

    // A count that must not be negative and whose items, each at least minBytes long,
    // fit into the bytes left.
    bool count(int64_t n, int64_t minBytes, const char* what) {
        if (!ok()) return false;
        if (n < 0) return fail(what);
        // For example, 10 objects of at least 9 bytes need 90 bytes, so with 50 bytes left the
        // count is refused.
        if (n * minBytes > in_.available()) return fail("a count asks for more than the bytes present");
        return true;
    }
    bool positive(int v, const char* what) {
        if (v > 0) return true;
        return fail(what);
    }
    bool tileSize(int w, int h) {
        return positive(w, "a tile width of 0 or less") && positive(h, "a tile height of 0 or less");
    }

    // Reads n signed bytes without checking each one. The caller checks ok afterwards.
    void codes(std::vector<int8_t>& out, int64_t n) {
        out.resize(static_cast<size_t>(n));
        for (auto& c : out)
            c = s8();
    }

    std::vector<int16_t> ids(int count) {
        std::vector<int16_t> out(static_cast<size_t>(count));
        for (auto& id : out)
            id = s16();
        return out;
    }

    // k, then k ids.
    bool idList(std::vector<int16_t>& out) {
        // k is a signed byte, so a byte above 127 reads as negative and is refused.
        const int k = s8();
        if (!count(k, 2, "a negative image count")) return false;
        out = ids(k);
        return ok();
    }

  private:
    OvDataInputStream& in_;
    std::string& why_;
    bool ok_ = true;
};

bool readWholeObjects(Checked& r, WholeLayer& layer) {
    // Two leading shorts are read and discarded.
    r.s16();
    r.s16();
    const int m = r.s16();
    // Each object takes 2 + 1 + 1 + 2 + 2 + 1 = 9 bytes.
    if (!r.count(m, 9, "a negative object count")) return false;
    layer.objects.resize(static_cast<size_t>(m));
    for (WholeObject& o : layer.objects) {
        o.resId = r.s16();
        o.colorIndex = r.s8();
        o.seriesOrPart = r.s8();
        o.x = r.s16();
        o.y = r.s16();
        o.flip = r.s8();
    }
    return r.ok();
}

bool readGridSize(Checked& r, WholeLayer& layer) {
    layer.tileW = r.s16();
    layer.tileH = r.s16();
    layer.rows = r.s16();
    layer.cols = r.s16();
    return r.ok();
}

bool readWholeLayer(Checked& r, WholeLayer& layer) {
    switch (layer.type) {
        case kTileGrid: {
            layer.tilesetId = r.s16();
            layer.colorIndex = r.s8();
            layer.rows = r.s16();
            layer.cols = r.s16();
            layer.tileW = r.s16();
            layer.tileH = r.s16();
            layer.dataType = r.s8();
            if (!r.ok()) return false;
            if (!r.tileSize(layer.tileW, layer.tileH)) return false;
            if (layer.rows < 0 || layer.cols < 0) return r.fail("negative rows or columns");
            // A dataType of 1 carries no tile codes in the stream.
            if (layer.dataType == 1) return true;
            const int64_t n = int64_t{layer.rows} * layer.cols;
            if (!r.count(n, 1, "negative rows or columns")) return false;
            r.codes(layer.tiles, n);
            return r.ok();
        }
        case kScenery:
        case kActors:
            return readWholeObjects(r, layer);
        case kAttributes: {
            if (!readGridSize(r, layer)) return false;
            if (layer.rows < 0 || layer.cols < 0) return r.fail("negative rows or columns");
            // Every row holds at least its one run byte count.
            if (!r.count(layer.rows, 1, "negative rows")) return false;
            layer.attributes.assign(static_cast<size_t>(int64_t{layer.rows} * layer.cols), 0);
            for (int row = 0; row < layer.rows; ++row) {
                const int b = r.s8();
                if (!r.count(b, 1, "a negative run byte count")) return false;
                // b bytes hold (b + 1) / 2 pairs of length and value. For example, b = 5 gives 3
                // pairs, so 6 bytes are read.
                const int pairs = (b + 1) / 2;
                if (!r.count(pairs, 2, "a negative run byte count")) return false;
                int col = 0;
                for (int p = 0; p < pairs; ++p) {
                    const int length = r.s8();
                    const int value = r.u8();
                    // Runs past the last column are dropped, a negative length writes nothing, and
                    // cells no run covers stay 0.
                    for (int i = 0; i < length && col < layer.cols; ++i, ++col)
                        layer.attributes[static_cast<size_t>(row) * layer.cols + col] = static_cast<uint8_t>(value);
                }
            }
            return r.ok();
        }
        case kRandomTiles: {
            if (!readGridSize(r, layer)) return false;
            if (!r.tileSize(layer.tileW, layer.tileH)) return false;
            if (layer.rows < 0 || layer.cols < 0) return r.fail("negative rows or columns");
            layer.imageIds.resize(1);
            if (!r.idList(layer.imageIds[0])) return false;
            const int64_t n = int64_t{layer.rows} * layer.cols;
            if (!r.count(n, 1, "negative rows or columns")) return false;
            r.codes(layer.tiles, n);
            return r.ok();
        }
        case kRuleTiles: {
            if (!readGridSize(r, layer)) return false;
            if (!r.tileSize(layer.tileW, layer.tileH)) return false;
            if (layer.rows < 0 || layer.cols < 0) return r.fail("negative rows or columns");
            const int s = r.s8();
            if (!r.count(s, 1, "a negative sublayer count")) return false;
            layer.imageIds.resize(static_cast<size_t>(s));
            for (auto& list : layer.imageIds)
                if (!r.idList(list)) return false;
            const int64_t cells = int64_t{layer.rows} * layer.cols;
            if (!r.count(cells * s, 1, "negative rows or columns")) return false;
            r.codes(layer.tiles, cells * s);
            return r.ok();
        }
        default:
            // Other types read nothing.
            return true;
    }
}

bool hasWholeBody(int type) {
    return type == kTileGrid || type == kScenery || type == kAttributes || type == kActors ||
           type == kRandomTiles || type == kRuleTiles;
}

bool makesStreamedLayer(int type) {
    // Unlike hasWholeBody, this set includes kWap and leaves out the tile grid and attributes.
    return type == kScenery || type == kActors || type == kRandomTiles || type == kRuleTiles || type == kWap;
}

bool readBaseInfo(Checked& r, BlockLayer& layer) {
    // Object layers carry no base info in a block.
    if (layer.type == kScenery || layer.type == kActors) return true;
    layer.tileW = r.s16();
    layer.tileH = r.s16();
    if (!r.ok()) return false;
    if (!r.tileSize(layer.tileW, layer.tileH)) return false;
    if (layer.type == kRandomTiles) {
        layer.imageIds.resize(1);
        return r.idList(layer.imageIds[0]);
    }
    if (layer.type == kRuleTiles) {
        const int s = r.s8();
        if (!r.count(s, 1, "a negative sublayer count")) return false;
        layer.imageIds.resize(static_cast<size_t>(s));
        for (auto& list : layer.imageIds)
            if (!r.idList(list)) return false;
    }
    return r.ok();
}

bool readTileHead(Checked& r, TileArea& area) {
    area.firstRow = r.s16();
    area.rows = r.s8();
    area.firstCol = r.s16();
    area.cols = r.s8();
    if (!r.ok()) return false;
    if (area.rows < 0 || area.cols < 0) return r.fail("negative rows or columns in an area");
    return true;
}

// Item j of an area belongs to layer j of the block (none when the block has fewer).
bool readAreaItem(Checked& r, const BlockLayer* layer, AreaItem& item) {
    item.type = r.u8();
    if (!r.ok()) return false;
    // An item whose type makes no streamed layer has no body in the stream, so its AreaItem keeps
    // only the type.
    if (!makesStreamedLayer(item.type)) return true;  // no body: skipped, its layer gets nothing
    if (layer == nullptr) return r.fail("an area has an item for a layer the block lacks");
    if (item.type != layer->type) return r.fail("an area item differs from its layer's type");
    switch (item.type) {
        case kScenery:
        case kActors: {
            auto area = std::make_shared<ObjectArea>();
            const int m = r.s16();
            // Each object takes 2 + 2 + 2 + 1 = 7 bytes.
            if (!r.count(m, 7, "a negative object count")) return false;
            area->objects.resize(static_cast<size_t>(m));
            for (AreaObject& o : area->objects) {
                o.resId = r.s16();
                o.x = r.s16();
                o.y = r.s16();
                o.packed = r.s8();
            }
            item.objects = std::move(area);
            return r.ok();
        }
        case kRandomTiles:
        case kWap: {
            auto area = std::make_shared<TileArea>();
            if (!readTileHead(r, *area)) return false;
            const int64_t n = int64_t{area->rows} * area->cols;
            if (!r.count(n, 1, "negative rows or columns in an area")) return false;
            r.codes(area->codes, n);
            item.tiles = std::move(area);
            return r.ok();
        }
        case kRuleTiles: {
            auto area = std::make_shared<TileArea>();
            if (!readTileHead(r, *area)) return false;
            const int64_t cells = int64_t{area->rows} * area->cols;
            if (!r.count(cells, 1, "negative rows or columns in an area")) return false;
            // A pair may name any of the eight sublayers its three bits reach: one that the
            // map's layer lacks is kept here and draws nothing.
            std::vector<std::pair<int64_t, uint8_t>> pairs;
            int sublayers = static_cast<int>(layer->imageIds.size());
            for (int64_t cell = 0; cell < cells; ++cell) {
                const int p = r.s8();
                if (!r.count(p, 1, "a negative pair count")) return false;
                for (int i = 0; i < p; ++i) {
                    const auto pair = static_cast<uint8_t>(r.u8());
                    pairs.emplace_back(cell, pair);
                    // The top three bits name the sublayer and the low five bits the code. For
                    // example, pair 163 gives sublayer 5 and code 3, so sublayers rises to at
                    // least 6.
                    sublayers = std::max(sublayers, (pair >> 5) + 1);
                }
            }
            area->sublayers = sublayers;
            // Codes are laid out by sublayer: cell c of sublayer s is at s * cells + c, and -1
            // marks a cell with no code.
            area->codes.assign(static_cast<size_t>(cells * sublayers), -1);
            for (const auto& [cell, pair] : pairs)
                area->codes[static_cast<size_t>((pair >> 5) * cells + cell)] = static_cast<int8_t>(pair & 31);
            item.tiles = std::move(area);
            return r.ok();
        }
        default:
            return true;
    }
}

}  // namespace

std::optional<WholeMap> decodeWholeMap(OvDataInputStream& in, std::string& why) {
    Checked r(in, why);
    WholeMap map;
    map.width = r.s16();
    map.height = r.s16();
    // A negative count leaves the loop without running.
    const int n = r.s8();
    for (int i = 0; i < n && r.ok(); ++i) {
        WholeLayer layer;
        layer.type = r.u8();
        // A type without a body consumes nothing more, so the next byte read is the next layer's
        // type.
        if (!hasWholeBody(layer.type)) continue;
        if (!readWholeLayer(r, layer)) break;
        map.layers.push_back(std::move(layer));
    }
    if (!r.finish()) return std::nullopt;
    return map;
}

std::optional<MapBlock> decodeMapBlock(OvDataInputStream& in, std::string& why) {
    Checked r(in, why);
    MapBlock block;
    block.width = r.s16();
    block.height = r.s16();
    block.areaW = r.s16();
    block.areaH = r.s16();
    // Checking here refuses a truncated header before the area sizes are tested.
    if (!r.finish()) return std::nullopt;
    if (!r.positive(block.areaW, "an area width of 0 or less") ||
        !r.positive(block.areaH, "an area height of 0 or less"))
        return std::nullopt;
    const int layerCount = r.s8();
    if (!r.count(layerCount, 1, "a negative layer count")) return std::nullopt;
    for (int i = 0; i < layerCount && r.ok(); ++i) {
        BlockLayer layer;
        layer.type = r.u8();
        // Skipped types are not added to block.layers, so the positions of later layers shift
        // down.
        if (!makesStreamedLayer(layer.type)) continue;
        if (!readBaseInfo(r, layer)) return std::nullopt;
        // No pair can name a sublayer past kMaxRuleSublayers, since its three bits reach only
        // eight.
        if (layer.type == kRuleTiles && layer.imageIds.size() > kMaxRuleSublayers)
            layer.imageIds.resize(kMaxRuleSublayers);  // no pair can name the others
        block.layers.push_back(std::move(layer));
    }
    const int areaCount = r.s8();
    // Each area position takes 4 bytes.
    if (!r.count(areaCount, 4, "a negative area count")) return std::nullopt;
    block.areas.resize(static_cast<size_t>(areaCount));
    for (BlockArea& area : block.areas) {
        area.row = r.s16();
        area.col = r.s16();
    }
    // All area positions come before any area's items.
    for (BlockArea& area : block.areas) {
        const int items = r.s8();
        if (!r.count(items, 1, "a negative item count")) return std::nullopt;
        area.items.resize(static_cast<size_t>(items));
        for (size_t j = 0; j < area.items.size(); ++j) {
            // An index past the kept layers gives null, which readAreaItem refuses for any item
            // that has a body.
            const BlockLayer* layer = j < block.layers.size() ? &block.layers[j] : nullptr;
            if (!readAreaItem(r, layer, area.items[j])) return std::nullopt;
        }
    }
    if (!r.finish()) return std::nullopt;
    return block;
}

}  // namespace mapformat
