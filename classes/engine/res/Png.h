// Png: the image resource (kinds 1, 5, 6 and 13). A picture is stored as the chunks of
// a PNG file and decoded into a texture-backed Image when first drawn; kind 13 keeps
// several interchangeable palettes (one decoded picture per palette), kind 5 stands for
// one palette of another image and kind 6 for another image. Each may name one of the
// sub-rectangles of its picture as the part it shows by default. Decoded pictures are
// shared across resources through one process-wide cache that outlives clearImage.
//
// Bodies are read on any thread; decoding, the cache and the held pictures belong to the
// main thread, because they make textures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/engine/res/Res.h"
#include "platform/foundation/Bytes.h"

class Png : public Res {
  public:
    using Rect = std::array<int16_t, 4>;  // x, y, w, h

    static constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr uint8_t kEndChunk[12] = {0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

    // A new image resource of that kind showing its whole picture.
    static std::shared_ptr<Png> pngWithType(int type);

    // Body readers by kind; false when the body is damaged.
    bool loadNormalImage(OvDataInputStream& in);   // 1
    bool loadColorRefPng(OvDataInputStream& in);   // 5
    bool loadNormalRefPng(OvDataInputStream& in);  // 6
    bool readColorImgData(OvDataInputStream& in);  // 13

    // The decoded picture: kind 1 its own, 5 the source's palette colorIndex, 6 the
    // source's, 13 its palette 0. May be null or an image without texture.
    std::shared_ptr<Image> getImage(bool isWaitForReady = true);
    // A kind-13 picture's decoded palette (the number limited to the palettes there are).
    std::shared_ptr<Image> getColorImg(int colorIndex);

    // The default rectangle's size.
    int getWidth();
    int getHeight();
    // Sub-rectangle n: -1 the whole picture; a variant asks its source; otherwise the
    // table's entry n limited to the table, or the whole picture when it is empty.
    Rect getSelRefInfo(int n);

    void draw(Graphics* g, int pointX, int pointY, int flip) override;
    void drawEx(Graphics*, int, int, int, int, int, int) override {}
    void destroy() override {}
    void init() override {}
    // The rectangle of the picture for the palette.
    void draw(Graphics* g, int pointX, int pointY, int colorIndex, int refX, int refY, int refW, int refH,
              int flip, bool isWaitForReady);
    // Sub-rectangle refIndex (-1 the whole picture) of the picture for the palette.
    void draw(Graphics* g, int pointX, int pointY, int colorIndex, int refIndex, int flip,
              bool isWaitForReady);

    int getType() const { return type; }
    // Drops the held pictures (and the source's); the process-wide cache keeps them.
    void clearImage();
    // Empties the process-wide decoded-image cache.
    static void clearAllBufferImages();

    int getColorNum() const { return colorNum; }
    int getAllRefSize() const { return allRefSize; }
    const std::vector<Rect>& getAllRefs() const { return allRefs; }
    const std::shared_ptr<Png>& getOriPng() const { return oriPng; }
    int getColorIndex() const { return colorIndex; }
    int getRefIndex() const { return refIndex; }
    int16_t width() const { return width_; }
    int16_t height() const { return height_; }
    const platform::Bytes& getPngData() const { return pngData; }

    // The complete PNG stream of palette k (limited to the palettes there are), as it is
    // handed to the decoder; empty without palettes.
    platform::Bytes buildColorPng(int k) const;

    // Pictures decoded so far in the process (the cache's effect shows in it).
    static int64_t decodeCount();

  private:
    explicit Png(int kind);
    bool readRefTable(OvDataInputStream& in);
    void readSource(int16_t source);
    std::shared_ptr<Image> picture(int colorIndex);
    void ensureDefaultRect();
    Rect wholePicture();

    int8_t type;
    int32_t allRefSize = 0;
    std::vector<Rect> allRefs;
    int16_t width_ = 0;
    int16_t height_ = 0;
    Rect pngInfo{};
    bool hasPngInfo = false;
    bool isSet = false;
    int32_t refX = 0, refY = 0, refW = 0, refH = 0;
    platform::Bytes pngData;
    std::shared_ptr<Image> image;
    int32_t colorNum = 0;
    std::vector<std::shared_ptr<Image>> colorImages;
    std::vector<platform::Bytes> iTxt_iDat_iHdrData;
    std::vector<platform::Bytes> pLte_tRnsData;
    std::shared_ptr<Png> oriPng;
    int32_t colorIndex = 0;
    int8_t refIndex = -1;
};
