/*
 * Paints grids of tile codes through per-sublayer lists of image ids. In the whole form, loadTiles
 * copies grid and codes and obtainImages fetches every image once; paintWhole draws each visible
 * cell. In the streamed form, loadRectBaseInfo marks the layer as cached and the first block
 * supplies the image lists. Areas then arrive through loadRectArea, and paintStreamed places their
 * codes using the Shape and the imageIdOf and imageOf hooks that subclasses override. That lets a
 * path-line layer change spacing and lookup.
 */
#include "classes/engine/res/TileLayer.h"

#include "classes/engine/res/MapInfo.h"
#include "classes/engine/res/ResManager.h"
#include "platform/foundation/Console.h"

void TileLayer::loadTiles(const mapformat::WholeLayer& body) {
    tileW = body.tileW;
    tileH = body.tileH;
    row = body.rows;
    col = body.cols;
    spliceResIds = body.imageIds;
    tiles = body.tiles;
    obtainImages();
}

void TileLayer::loadRectBaseInfo(const mapformat::BlockLayer& info, bool first) {
    tileW = info.tileW;
    tileH = info.tileH;
    // Any block, first or not, switches painting to the streamed form.
    isCache = true;
    if (!first) return;
    spliceResIds = info.imageIds;
    obtainImages();
}

void TileLayer::obtainImages() {
    // Slots stay null for negative ids or failed loads, so a code still indexes the same slot as
    // its id in spliceResIds.
    spliceRes.assign(spliceResIds.size(), {});
    for (size_t sub = 0; sub < spliceResIds.size(); ++sub) {
        for (int16_t id : spliceResIds[sub]) {
            std::shared_ptr<Res> image = id >= 0 ? ResManager::getRes(id, true) : nullptr;
            if (!image && reportsMissing(id)) platform::Console::log("warning：地图随机层载入图元失败");
            spliceRes[sub].push_back(std::move(image));
        }
    }
}

void TileLayer::loadRectArea(const mapformat::AreaItem& item, int rectRow, int rectCol) {
    if (!item.tiles) return;
    // The area's first row and column are kept beside its key; paintStreamed unpacks them to place
    // the area's tiles.
    const int32_t pos = mapformat::areaKey(item.tiles->firstRow, item.tiles->firstCol);
    window.append(mapformat::areaKey(rectRow, rectCol), pos, item.tiles);
}

void TileLayer::flushRectInfo(int newStartRow, int newStartCol, int rectStartRow, int rectStartCol, int rectRowNum,
                              int rectColNum) {
    window.shift(newStartRow, newStartCol, rectStartRow, rectStartCol, rectRowNum, rectColNum,
                 MapInfo::getMapCacheMaxSize(), flushMessage());
}

int TileLayer::imageIdOf(int sublayer, int code) const {
    // Codes outside the sublayer's list, or a sublayer past the last, give -1, which paintStreamed
    // skips.
    if (sublayer >= sublayerCount()) return -1;
    const auto& ids = spliceResIds[static_cast<size_t>(sublayer)];
    return code >= 0 && static_cast<size_t>(code) < ids.size() ? ids[static_cast<size_t>(code)] : -1;
}

std::shared_ptr<Res> TileLayer::imageOf(int id) const {
    // Fetched with waiting on each call; paintStreamed keeps the last result so a run of one id
    // asks once.
    return ResManager::getRes(id, true);
}

void TileLayer::paint(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) {
    if (isCache)
        paintStreamed(g, drawX, drawY, offX, offY, w, h);
    else
        paintWhole(g, drawX, drawY, offX, offY, w, h);
}

void TileLayer::paintWhole(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) {
    if (tileW <= 0 || tileH <= 0) return;
    const size_t cells = static_cast<size_t>(row) * col;
    forEachCell(g, row, col, tileW, tileH, drawX, drawY, offX, offY, w, h, CellClip::eachCell,
                [&](int r, int c, int x, int y) {
                    for (size_t sub = 0; sub < spliceRes.size(); ++sub) {
                        // Example: 10 rows by 20 columns gives 200 cells per sublayer; sublayer 1,
                        // row 2, column 3 reads tiles[243].
                        const int k = tiles[sub * cells + static_cast<size_t>(r) * col + c];
                        // Codes without an image slot are skipped; a null slot is still passed to
                        // Res::draw.
                        if (k < 0 || static_cast<size_t>(k) >= spliceRes[sub].size()) continue;
                        Res::draw(g, spliceRes[sub][static_cast<size_t>(k)].get(), x, y, 0);
                    }
                });
}

void TileLayer::paintStreamed(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) {
    if (!window.hasWindow() || tileW <= 0 || tileH <= 0) return;
    const Shape s = shape();
    // With half rows, tileH 32 steps rows 16 pixels apart.
    const int rowStep = s.halfRows ? tileH / 2 : tileH;
    const int overlapW = s.halfRows ? tileW / 2 : tileW, overlapH = s.halfRows ? tileH / 2 : tileH;
    const int areaW = MapInfo::getMapBufferW(), areaH = MapInfo::getMapBufferH();
    const int startRow = window.curBufferStartRow, startCol = window.curBufferStartCol;
    const int lastI = window.rows() - 1, lastJ = window.cols() - 1;
    g->setClip(drawX, drawY, w, h);
    // Runs of one texture go in as one draw (the batch holds the texture until it draws it);
    // the picture of the last id is kept so that a run of one id looks it up once.
    Graphics::Batch batch;
    int heldId = -1;
    std::shared_ptr<Res> held;
    for (int i = 0; i <= lastI; ++i) {
        for (int j = 0; j <= lastJ; ++j) {
            const auto& area = window.cell(i, j);
            if (!area) continue;
            const int32_t pos = window.position(i, j);
            // The position is read back as the row in the high 16 bits and a signed column in the
            // low 16.
            const int pr = pos >> 16, pc = static_cast<int16_t>(pos & 0xFFFF);
            const int64_t rightLimit = int64_t{areaW} * (startCol + j + 1);
            const int64_t bottomLimit = int64_t{areaH} * (startRow + i + 1);
            for (int sub = 0; sub < area->sublayers; ++sub) {
                for (int k = 0; k < area->rows; ++k) {
                    for (int l = 0; l < area->cols; ++l) {
                        const int code = area->code(sub, k, l);
                        if (code < s.minCode) continue;
                        const int x = tileW * (pc + l), y = rowStep * (pr + k);
                        // Visibility width covers visibleWidthTiles tiles, so pictures two tiles
                        // wide are not cut off early.
                        if (!visible(x, y, tileW * s.visibleWidthTiles, tileH, offX, offY, w, h)) continue;
                        // A tile reaching past its area's right or bottom edge by more than the
                        // overlap is left to the next area, except in the window's last column or
                        // row. Example: areaW 512, limit 512, tileW 64: x 480 is skipped, x 448 is
                        // drawn.
                        if (j != lastJ && x + overlapW > rightLimit) continue;
                        if (i != lastI && y + overlapH > bottomLimit) continue;
                        const int id = imageIdOf(sub, code);
                        if (id < 0) continue;
                        if (id != heldId) {
                            held = imageOf(id);
                            heldId = id;
                        }
                        Res::draw(g, held.get(), drawX + x - offX, drawY + y - offY, 0);
                    }
                }
            }
        }
    }
    resetClip(g);
}
