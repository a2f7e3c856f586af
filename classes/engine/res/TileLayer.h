// TileLayer: what the picture-list tile layers share (random tiles, type 8; rule tiles,
// type 9; path lines, type 10): a grid size and tile size, and in a streamed map the
// window and cache of areas, each area carrying its part of the grid.
//
// Random and rule layers keep one list of image ids per sublayer (a random layer has
// one sublayer), taken from the whole map or from the first block.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "classes/engine/res/AreaWindow.h"
#include "classes/engine/res/MapLayer.h"

class TileLayer : public MapLayer {
  public:
    using MapLayer::MapLayer;

    // Whole form (types 8 and 9): grid, image lists (each image obtained, waiting) and codes.
    void loadTiles(const mapformat::WholeLayer& body);
    // Streamed form: the base info of a block. The first block gives the image lists;
    // later ones give only the tile size.
    void loadRectBaseInfo(const mapformat::BlockLayer& info, bool first);

    void setRow(int rows) { row = rows; }
    void setCol(int cols) { col = cols; }
    int getTileW() const { return tileW; }
    int getTileH() const { return tileH; }
    int sublayerCount() const { return static_cast<int>(spliceResIds.size()); }

    bool isStreamed() const override { return isCache; }
    void loadRectArea(const mapformat::AreaItem& item, int rectRow, int rectCol) override;
    void flushRectInfo(int newStartRow, int newStartCol, int rectStartRow, int rectStartCol, int rectRowNum,
                       int rectColNum) override;
    const std::vector<int32_t>* cacheAreasKey() const override { return &window.keys(); }
    void paint(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) override;

    const AreaWindow<mapformat::TileArea>& areas() const { return window; }

    int32_t tileW = 0, tileH = 0, row = 0, col = 0;
    bool isCache = false;
    std::vector<std::vector<int16_t>> spliceResIds;
    std::vector<std::vector<std::shared_ptr<Res>>> spliceRes;  // null: an empty marker
    std::vector<int8_t> tiles;  // whole form: sublayer-major, then row-major

  protected:
    // How the streamed walk places and draws codes; a path-line layer differs.
    struct Shape {
        int minCode = 0;     // codes below it are empty
        bool halfRows = false;  // rows lie half a tile apart; overlap by half extents
        int visibleWidthTiles = 1;
    };
    virtual Shape shape() const { return {}; }
    virtual std::string_view flushMessage() const = 0;
    // Whether a missing image is reported while reading, and for which ids.
    virtual bool reportsMissing(int16_t id) const = 0;
    // The image id a streamed code draws (negative: none).
    virtual int imageIdOf(int sublayer, int code) const;
    // The picture (or animation) an image id draws; null: nothing.
    virtual std::shared_ptr<Res> imageOf(int id) const;

  private:
    void obtainImages();
    void paintWhole(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h);
    void paintStreamed(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h);

    AreaWindow<mapformat::TileArea> window;
};
