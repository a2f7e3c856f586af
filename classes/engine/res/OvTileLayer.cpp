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
    const int imageW = basePic->getSelRefInfo(-1)[2];
    const int perRow = OrvelAPI::divEnter(imageW, tileWidth);
    if (perRow <= 0) return;
    forEachCell(g, rows, cols, tileWidth, tileHeight, drawX, drawY, offX, offY, w, h, [&](int r, int c, int x, int y) {
        const int k = tiles[static_cast<size_t>(r) * cols + c];
        if (k < 0) return;
        basePic->draw(g, x - tileWidth * (k % perRow), y - tileHeight * (k / perRow), indexColor, -1, 0, true);
    });
}
