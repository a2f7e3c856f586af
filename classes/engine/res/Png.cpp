/*
 * Turns stored image bodies into PNG byte streams and decoded Images. Kind 1 keeps one stream made
 * of its stored chunk bytes. Kind 13 keeps header, data and palette bodies and builds one stream
 * per palette on demand. Kinds 5 and 6 keep a source fetched through Res::getPng plus a palette
 * and rectangle index. Decoding goes through a process-wide cache keyed by resource id (and
 * palette), and each Png also holds its own pointer to the result, which clearImage drops while
 * the cache keeps it. The default rectangle is settled on first use by ensureDefaultRect and never
 * recomputed.
 */
#include "classes/engine/res/Png.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/graphics/Image.h"
#include "platform/foundation/Console.h"

using platform::Console;

namespace {

// Decoded pictures by "%d" (kind 1) or "%d-%d" (kind 13 palette); main thread only.
std::unordered_map<std::string, std::shared_ptr<Image>>& decodedImages() {
    // A function-local static, so the map exists at the first decode whatever the static
    // initialization order; it has no lock of its own.
    static std::unordered_map<std::string, std::shared_ptr<Image>> cache;
    return cache;
}

// Counts calls to decode, including those whose result is null; relaxed ordering is enough for a
// tally read only by decodeCount.
std::atomic<int64_t> decodes{0};

// Counts before reading, so a cache hit never adds to the tally; the stream is copied into a new
// shared buffer for the reader.
std::shared_ptr<Image> decode(const platform::Bytes& stream) {
    decodes.fetch_add(1, std::memory_order_relaxed);
    OvDataInputStream in(std::make_shared<const platform::Bytes>(stream));
    // The streams are put together here from stored chunks; files in use carry chunk
    // CRCs that the phone's decoder never checked.
    platform::PictureLimits limits;
    limits.lenientCrc = true;
    return Image::ImageWithStream(in, limits);
}

// Clamps n into [0, count - 1]: n = 7 with count 3 gives 2, n = -1 gives 0; count 0 also gives 0,
// so every caller checks for an empty range first.
int clampIndex(int n, int count) {
    return std::max(0, std::min(n, count - 1));
}

// A chunk rebuilt from its stored body (data + CRC): length, type, body. Bodies of 4
// bytes or fewer carry no data and are left out.
void appendChunk(platform::Bytes& out, const char* type, const platform::Bytes& body) {
    if (body.size() <= 4) return;
    // The stored body ends in 4 CRC bytes that the length excludes: a 17-byte body is written with
    // length 13.
    const uint32_t length = static_cast<uint32_t>(body.size() - 4);
    // Big-endian, most significant byte first (shifts 24, 16, 8, 0).
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(length >> shift));
    out.insert(out.end(), type, type + 4);
    // The body is copied with its trailing CRC, so the chunk ends with the stored CRC unchanged.
    out.insert(out.end(), body.begin(), body.end());
}

// A signed 32-bit length as a byte count: negative counts as 0.
int32_t lengthOf(int32_t value) {
    return value < 0 ? 0 : value;
}

}  // namespace

// The kind is narrowed to int8_t; the kind codes used (1, 5, 6, 13) fit.
Png::Png(int kind) : type(static_cast<int8_t>(kind)) {}

std::shared_ptr<Png> Png::pngWithType(int type) {
    return std::shared_ptr<Png>(new Png(type));
}

// Reads a count byte, then that many x, y, w, h shorts, clipping each rectangle to width_ by
// height_, so the size must be read before this is called.
bool Png::readRefTable(OvDataInputStream& in) {
    const int count = in.readByte();
    // A negative count becomes 0; allRefSize keeps the declared count even when an overrun ends
    // the loop early.
    allRefSize = std::max(count, 0);
    allRefs.clear();
    for (int i = 0; i < allRefSize && !in.overrun(); ++i) {
        int x = in.readShort(), y = in.readShort(), w = in.readShort(), h = in.readShort();
        // A negative origin moves to 0 and shrinks the size to match: x = -5, w = 20 becomes x =
        // 0, w = 15.
        if (x < 0) {
            w += x;
            x = 0;
        }
        if (y < 0) {
            h += y;
            y = 0;
        }
        // Clipped at the far edge: width_ 32, x 24, w 16 gives w 8.
        if (x + w > width_) w = width_ - x;
        if (y + h > height_) h = height_ - y;
        allRefs.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                           static_cast<int16_t>(h)});
    }
    return !in.overrun();
}

// Body: width, height, rectangle table, one skipped byte, then a length-prefixed block of chunk
// bytes that is placed unchanged between kSignature and kEndChunk.
bool Png::loadNormalImage(OvDataInputStream& in) {
    width_ = in.readShort();
    height_ = in.readShort();
    if (!readRefTable(in)) return false;
    in.readByte();
    const int32_t length = lengthOf(in.readInt());
    platform::BytesPtr chunks = in.readToData(length);
    // On overrun pngData is left as it was and the resource is refused.
    if (in.overrun()) return false;
    pngData.assign(std::begin(kSignature), std::end(kSignature));
    pngData.insert(pngData.end(), chunks->begin(), chunks->end());
    pngData.insert(pngData.end(), std::begin(kEndChunk), std::end(kEndChunk));
    return true;
}

// After the rectangle table come two lists, each a count byte followed by length-prefixed bodies;
// buildColorPng reads list 1 from entry 1 on, so entry 0 is never used.
bool Png::readColorImgData(OvDataInputStream& in) {
    width_ = in.readShort();
    height_ = in.readShort();
    if (!readRefTable(in)) return false;
    in.readByte();
    auto readBodies = [&in](std::vector<platform::Bytes>& bodies) {
        const int count = std::max<int>(in.readByte(), 0);
        bodies.clear();
        for (int i = 0; i < count && !in.overrun(); ++i) {
            platform::BytesPtr body = in.readToData(lengthOf(in.readInt()));
            bodies.push_back(std::move(*body));
        }
    };
    readBodies(iTxt_iDat_iHdrData);
    readBodies(pLte_tRnsData);
    if (in.overrun()) return false;
    // Palette bodies come in PLTE, tRNS pairs: 5 bodies give 2 palettes, and the fifth is never
    // used.
    colorNum = static_cast<int32_t>(pLte_tRnsData.size() / 2);
    // One empty slot per palette, filled lazily by getColorImg.
    colorImages.assign(colorNum, nullptr);
    return true;
}

// The source id is read first, but the source is fetched only once the whole head is known to be
// intact.
bool Png::loadColorRefPng(OvDataInputStream& in) {
    const int16_t source = in.readShort();
    colorIndex = in.readByte();
    refIndex = in.readByte();
    if (in.overrun()) return false;
    // A missing source only zeroes the size; the body still counts as intact.
    readSource(source);
    return true;
}

bool Png::loadNormalRefPng(OvDataInputStream& in) {
    const int16_t source = in.readShort();
    refIndex = in.readByte();
    if (in.overrun()) return false;
    readSource(source);
    return true;
}

// Res::getPng waits for the source to load; while this body is being read its id is marked as in
// progress, so a source that leads back to it comes back null.
void Png::readSource(int16_t source) {
    oriPng = Res::getPng(source);
    if (!oriPng) {
        Console::log("获取源图片png失败！");
        width_ = height_ = 0;
        return;
    }
    // The size is copied from the source so that rectangles and getWidth/getHeight match the
    // picture actually drawn.
    width_ = oriPng->width_;
    height_ = oriPng->height_;
}

std::shared_ptr<Image> Png::getImage(bool) {
    switch (type) {
        case kKindImage: {
            // The held picture is returned without touching the cache.
            if (image) return image;
            const std::string key = std::to_string(resId);
            auto& cache = decodedImages();
            // Another Png with the same resId, or this one after clearImage, may already have
            // filled the entry.
            if (auto found = cache.find(key); found != cache.end()) return image = found->second;
            // A null result is cached as well, so a failed decode is not tried again until
            // clearAllBufferImages.
            image = decode(pngData);
            cache[key] = image;
            return image;
        }
        case kKindPaletteVariant:
            // A variant applies its own colorIndex to the source's palettes.
            return oriPng ? oriPng->getColorImg(colorIndex) : nullptr;
        case kKindReference:
            return oriPng ? oriPng->getImage() : nullptr;
        case kKindPaletteImage:
            return getColorImg(0);
        default:
            return nullptr;
    }
}

std::shared_ptr<Image> Png::getColorImg(int index) {
    // Only kind 13 owns palettes; kind 5 reaches them through its source.
    if (type != kKindPaletteImage || colorNum <= 0) return nullptr;
    const int k = clampIndex(index, colorNum);
    if (colorImages[k]) return colorImages[k];
    // The key uses the clamped index, so index 9 with 3 palettes shares the entry "id-2".
    const std::string key = std::to_string(resId) + "-" + std::to_string(k);
    auto& cache = decodedImages();
    if (auto found = cache.find(key); found != cache.end()) return colorImages[k] = found->second;
    colorImages[k] = decode(buildColorPng(k));
    cache[key] = colorImages[k];
    return colorImages[k];
}

platform::Bytes Png::buildColorPng(int index) const {
    platform::Bytes out;
    if (colorNum <= 0) return out;
    const size_t k = static_cast<size_t>(clampIndex(index, colorNum));
    static const platform::Bytes kNone;
    // A missing entry yields the empty kNone, which appendChunk skips, so the chunk is left out.
    auto body = [](const std::vector<platform::Bytes>& list, size_t i) -> const platform::Bytes& {
        return i < list.size() ? list[i] : kNone;
    };
    out.assign(std::begin(kSignature), std::end(kSignature));
    appendChunk(out, "IHDR", body(iTxt_iDat_iHdrData, 1));
    // Palette k uses bodies 2k and 2k + 1: k = 1 takes entries 2 and 3.
    appendChunk(out, "PLTE", body(pLte_tRnsData, 2 * k));
    appendChunk(out, "tRNS", body(pLte_tRnsData, 2 * k + 1));
    for (size_t i = 2; i < iTxt_iDat_iHdrData.size(); ++i)
        appendChunk(out, "IDAT", iTxt_iDat_iHdrData[i]);
    out.insert(out.end(), std::begin(kEndChunk), std::end(kEndChunk));
    return out;
}

Png::Rect Png::wholePicture() {
    if (!hasPngInfo) {
        // Computed once; a later change to width_ or height_ does not show here.
        pngInfo = {0, 0, width_, height_};
        hasPngInfo = true;
    }
    return pngInfo;
}

// Runs its body only once per object; refIndex -1 leaves the whole picture as the default.
void Png::ensureDefaultRect() {
    if (isSet) return;
    isSet = true;
    refX = refY = 0;
    refW = width_;
    refH = height_;
    if (refIndex == -1) return;
    // Kinds 5 and 6 index their source's table, kinds 1 and 13 their own.
    const std::vector<Rect>& table = oriPng ? oriPng->allRefs : allRefs;
    if (table.empty()) return;
    // An index past the table is clamped: refIndex 5 with 3 entries takes entry 2.
    const Rect& r = table[clampIndex(refIndex, static_cast<int>(table.size()))];
    refX = r[0];
    refY = r[1];
    refW = r[2];
    refH = r[3];
}

int Png::getWidth() {
    ensureDefaultRect();
    return refW;
}

int Png::getHeight() {
    ensureDefaultRect();
    return refH;
}

Png::Rect Png::getSelRefInfo(int n) {
    if (n == -1) return wholePicture();
    if (oriPng) return oriPng->getSelRefInfo(n);
    if (allRefs.empty()) return wholePicture();
    return allRefs[clampIndex(n, static_cast<int>(allRefs.size()))];
}

// The palette matters only for kinds 5 and 13; kinds 1 and 6 ignore it.
std::shared_ptr<Image> Png::picture(int palette) {
    switch (type) {
        case kKindPaletteVariant:
            return oriPng ? oriPng->getColorImg(palette) : nullptr;
        case kKindPaletteImage:
            return getColorImg(palette);
        default:
            return getImage();
    }
}

void Png::draw(Graphics* g, int pointX, int pointY, int flip) {
    ensureDefaultRect();
    // Uses the object's own colorIndex, which only loadColorRefPng sets.
    draw(g, pointX, pointY, colorIndex, refX, refY, refW, refH, flip, true);
}

void Png::draw(Graphics* g, int pointX, int pointY, int palette, int x, int y, int w, int h, int flip, bool) {
    if (!g) return;
    std::shared_ptr<Image> img = picture(palette);
    // A null picture draws nothing.
    if (img) g->drawRegion(img.get(), x, y, w, h, flip, pointX, pointY, 0);
}

void Png::draw(Graphics* g, int pointX, int pointY, int palette, int index, int flip, bool wait) {
    // Does not use the default rectangle; -1 keeps the object's whole width_ by height_.
    Rect r{0, 0, width_, height_};
    if (index != -1) {
        const std::vector<Rect>& table = oriPng ? oriPng->allRefs : allRefs;
        if (!table.empty()) r = table[clampIndex(index, static_cast<int>(table.size()))];
    }
    draw(g, pointX, pointY, palette, r[0], r[1], r[2], r[3], flip, wait);
}

void Png::clearImage() {
    image.reset();
    for (auto& picture : colorImages)
        picture.reset();
    // Also drops the source's pictures, which every other variant of that source shares.
    if (oriPng) oriPng->clearImage();
}

void Png::clearAllBufferImages() {
    // Pictures still held by individual Png objects are not affected.
    decodedImages().clear();
}

int64_t Png::decodeCount() {
    return decodes.load(std::memory_order_relaxed);
}
