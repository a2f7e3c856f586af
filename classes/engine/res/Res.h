// Res: the base of every resource (an image, an animation or a map), addressed by a
// signed 16-bit id, and the reader of resource files: a big-endian head (id, kind code)
// followed by the body of that kind. The class operations draw and measure resources by
// id for the rest of the engine; they fetch what is missing through ResManager.
//
// Resource files come from the bundle and from the resource server, so a body is
// outside input: a body that runs past its data is refused with a message and gives
// no resource.
#pragma once

#include <cstdint>
#include <memory>

class Graphics;
class Image;
class OvDataInputStream;
class Png;

class Res {
  public:
    // Kind codes of the file head.
    static constexpr int kKindImage = 1;
    static constexpr int kKindAnimation = 3;
    static constexpr int kKindMap = 4;
    static constexpr int kKindPaletteVariant = 5;
    static constexpr int kKindReference = 6;
    static constexpr int kKindPaletteImage = 13;

    Res() = default;
    virtual ~Res() = default;
    Res(const Res&) = delete;
    Res& operator=(const Res&) = delete;

    int16_t resId = 0;
    bool islocalRes = false;
    int32_t resType = 0;

    // The default picture at (x, y).
    virtual void draw(Graphics* g, int pointX, int pointY, int flip);
    // A chosen variant: palette, series and frame.
    virtual void drawEx(Graphics* g, int pointX, int pointY, int colorIndex, int series, int frameId,
                        int flip);
    virtual void destroy() {}
    virtual void init() {}

    // Reads one resource file from the stream's position: head, then the body of its kind.
    // Null for an unknown kind code or a damaged body (reported on the console).
    static std::shared_ptr<Res> loadRes(OvDataInputStream& in);

    // The resource of that id from the resource manager, waiting for it to be loaded.
    static std::shared_ptr<Res> getRes(int id);
    static std::shared_ptr<Png> getPng(int id);
    static std::shared_ptr<Res> getMapInfo(int id);

    static void draw(Graphics* g, Res* res, int toX, int toY, int flip);
    static void draw(Graphics* g, int resId, int toX, int toY, int flip);
    static void drawRegion(Graphics* g, const Image* image, int subX, int subY, int subW, int subH, int flip,
                           int toX, int toY, int auth);

    // Width and height by kind: an animation's series param, a map's size, an image's
    // default rectangle; 0 without a resource.
    static int getWidth(Res* res, int param);
    static int getHeight(Res* res, int param);

    // Whether the rectangle reaches the screen-sized view whose top-left corner is
    // (mapX, mapY), edges included.
    static bool inField(int mapX, int mapY, int x, int y, int w, int h);

    // The width and height a map reports (maps override).
    virtual int mapWidth() const { return 0; }
    virtual int mapHeight() const { return 0; }
};
