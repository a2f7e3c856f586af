// SurfaceLayer: scenery (layer type 2): images, image parts and animation pictures at
// free pixel positions, painted with the rest of the map. In a whole map the objects come
// from the file and their resources are obtained while reading; in a streamed map each
// area carries its objects, and an object listed by several areas is drawn once.
// Scenery animations are never advanced: they show the first frame of their series.
#pragma once

#include <memory>
#include <vector>

#include "classes/engine/res/AreaWindow.h"
#include "classes/engine/res/MapLayer.h"

class Sprite;

class SurfaceLayer : public MapLayer {
  public:
    SurfaceLayer() : MapLayer(mapformat::kScenery) {}

    // Whole form: the objects, each resource obtained (waiting).
    virtual void load(const mapformat::WholeLayer& body);
    void setIsCache(bool cache) { isCache = cache; }

    bool isStreamed() const override { return isCache; }
    void loadRectArea(const mapformat::AreaItem& item, int rectRow, int rectCol) override;
    void flushRectInfo(int newStartRow, int newStartCol, int rectStartRow, int rectStartCol, int rectRowNum,
                       int rectColNum) override;
    const std::vector<int32_t>* cacheAreasKey() const override { return &window.keys(); }
    void paint(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) override;
    void paintRect(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h);

    const AreaWindow<mapformat::ObjectArea>& areas() const { return window; }

    int32_t refSize = 0;
    std::vector<mapformat::WholeObject> refs;
    std::vector<std::shared_ptr<Res>> refRes;
    std::vector<std::shared_ptr<Sprite>> sprs;
    bool isCache = false;

  protected:
    explicit SurfaceLayer(int type) : MapLayer(type) {}

  private:
    AreaWindow<mapformat::ObjectArea> window;
};
