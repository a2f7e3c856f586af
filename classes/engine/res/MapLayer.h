// MapLayer: one layer of a map's stack (MapInfo). Whole-form layers are built from a
// decoded whole map; streamed layers from the first block of a buffer map, after which
// they take areas into their cache and move their window of areas.
//
// Paint arguments are the same for every layer: a target, the screen position (drawX,
// drawY) where the map region goes, the map pixel (offX, offY) at the region's top-left,
// and the region's width and height.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/res/MapFormat.h"
#include "classes/engine/res/Res.h"

class MapLayer : public Res {
  public:
    explicit MapLayer(int type) : layerType(type) {}

    const int layerType;

    virtual void paint(Graphics*, int /*drawX*/, int /*drawY*/, int /*offX*/, int /*offY*/, int /*w*/,
                       int /*h*/) {}

    // Streamed form. A layer keeps one area of a block (the item the block carries for
    // it) in its cache; an item is only handed to the layer of its own type.
    virtual bool isStreamed() const { return false; }
    virtual void loadRectArea(const mapformat::AreaItem&, int /*rectRow*/, int /*rectCol*/) {}
    virtual void flushRectInfo(int /*newStartRow*/, int /*newStartCol*/, int /*rectStartRow*/,
                               int /*rectStartCol*/, int /*rectRowNum*/, int /*rectColNum*/) {}
    // The keys of the area cache (none for a whole-form layer).
    virtual const std::vector<int32_t>* cacheAreasKey() const { return nullptr; }

    // The rectangle in map pixels reaches the view (inside, overlapping or touching).
    static bool visible(int x, int y, int w, int h, int offX, int offY, int viewW, int viewH) {
        return OrvelAPI::inField(x, y, w, h, offX, offY, viewW, viewH) != OrvelAPI::kRectApart;
    }
    static void resetClip(Graphics* g) { g->setClip(0, 0, INT_MAX, INT_MAX); }

    // Whether the whole-form cell walk clips each cell: needed where a cell's picture may
    // be larger than the cell; the region's clip suffices where it never is.
    enum class CellClip { eachCell, regionOnly };

    // The whole-form cell walk: the cells in view (and one more row and column), within the
    // region's clip, each cell also clipped to itself unless told otherwise;
    // fn(row, col, screenX, screenY).
    template <class Fn>
    static void forEachCell(Graphics* g, int rows, int cols, int tileW, int tileH, int drawX, int drawY,
                            int offX, int offY, int w, int h, CellClip clip, Fn&& fn) {
        g->setClip(drawX, drawY, w, h);
        const int r0 = offY / tileH, c0 = offX / tileW;
        const int nr = OrvelAPI::divEnter(h, tileH), nc = OrvelAPI::divEnter(w, tileW);
        const int lastRow = std::min(r0 + nr, rows - 1), lastCol = std::min(c0 + nc, cols - 1);
        for (int r = std::max(r0, 0); r <= lastRow; ++r) {
            for (int c = std::max(c0, 0); c <= lastCol; ++c) {
                const int x = drawX + c * tileW - offX, y = drawY + r * tileH - offY;
                if (clip == CellClip::eachCell) {
                    const int left = std::max(drawX, x), top = std::max(drawY, y);
                    g->setClip(left, top, std::min(x + tileW, drawX + w) - left,
                               std::min(y + tileH, drawY + h) - top);
                }
                fn(r, c, x, y);
            }
        }
        resetClip(g);
    }
};
