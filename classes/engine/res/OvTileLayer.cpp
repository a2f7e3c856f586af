#include "classes/engine/res/OvTileLayer.h"

#include "classes/engine/res/Png.h"
#include "classes/engine/res/ResManager.h"

void OvTileLayer::load(const mapformat::WholeLayer& body) {
    basePicID = body.tilesetId;
    indexColor = body.colorIndex;
    rows = body.rows;
    cols = body.cols;
    tileWidth = body.tileW;
    tileHeight = body.tileH;
    dataType = body.dataType;
    tiles = body.tiles;
    if (basePicID >= 0) basePic = ResManager::getPng(basePicID, true);
}

void OvTileLayer::paint(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) {
    if (!basePic && basePicID >= 0) basePic = ResManager::getPng(basePicID, false);
    if (!basePic || dataType == 1 || tiles.empty()) return;
    const Png::Rect whole = basePic->getSelRefInfo(-1);
    const int perRow = OrvelAPI::divEnter(whole[2], tileWidth);
    if (perRow <= 0) return;
    // Only tile k's part of the tileset, which never leaves its cell: the same pixels the
    // whole tileset shows through the cell's clip, for a fraction of the fill. So the cells
    // need no clip of their own, and the tiles, all of one picture, go in as one draw.
    Graphics::Batch batch;
    forEachCell(g, rows, cols, tileWidth, tileHeight, drawX, drawY, offX, offY, w, h, CellClip::regionOnly,
                [&](int r, int c, int x, int y) {
                    const int k = tiles[static_cast<size_t>(r) * cols + c];
                    if (k < 0) return;
                    const int subX = tileWidth * (k % perRow), subY = tileHeight * (k / perRow);
                    const int subW = std::min(tileWidth, whole[2] - subX);
                    const int subH = std::min(tileHeight, whole[3] - subY);
                    if (subW <= 0 || subH <= 0) return;
                    basePic->draw(g, x, y, indexColor, subX, subY, subW, subH, 0, true);
                });
}
