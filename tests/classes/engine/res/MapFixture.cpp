/*
 * Builds map-test resources as bytes: pictures come from RGBA pixels encoded and wrapped by
 * resbuild, animations repeat one series whose frames each show one picture, and scenery blocks
 * carry one marker object per area. Map bodies and blocks are read back through an
 * OvDataInputStream over the bytes. MapTest runs inside ResTest's setup and teardown, resetting
 * MapInfo's statics and WapLayer's path-line ids on both sides of each test.
 */
#include "tests/classes/engine/res/MapFixture.h"

#include <string>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/WapLayer.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace fixtures {

// perRow rounds up, so a partial tile at the right edge still counts: width 20 with 16-wide tiles
// gives 2 per row, and pixel (17, 3) falls in tile 0 * 2 + 1 = 1.
Bytes tilesetImage(int id, int width, int height, int tileW, int tileH, const std::vector<Rgba>& colours) {
    const int perRow = (width + tileW - 1) / tileW;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The tile number wraps around the palette, so three colours over five tiles give
            // tiles 3 and 4 the first two colours again.
            const Rgba& c = colours[static_cast<size_t>((y / tileH) * perRow + x / tileW) % colours.size()];
            // Pixels are appended row by row at four bytes each, the layout encodeRgba is handed
            // below.
            rgba.insert(rgba.end(), {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                                     static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[3])});
        }
    return resbuild::imageFile(id, encodeRgba(width, height, rgba));
}

Bytes solidImage(int id, int width, int height, const Rgba& colour) {
    // One tile the size of the whole picture, so every pixel takes the single colour.
    return tilesetImage(id, width, height, width, height, {colour});
}

Bytes animationOf(int id, int delay, int width, int height, int baseX, int baseY, const std::vector<int>& frameImages,
                  int seriesCount) {
    resbuild::Series series{width, height, baseX, baseY, {}};
    for (int image : frameImages)
        series.frames.push_back({{image, 0, 0, 0, -1, -1}});
    // Every series is a copy of the same one, so a later series number shows the same frames as
    // series 0.
    return resbuild::animationFile(id, delay, std::vector<resbuild::Series>(static_cast<size_t>(seriesCount), series));
}

Bytes sceneryBlock(int mapW, int mapH, int areaW, int areaH, const std::vector<MapInfo::Cell>& areas) {
    std::vector<resbuild::AreaSpec> specs;
    for (const MapInfo::Cell& a : areas) {
        resbuild::AreaItemSpec item;
        item.type = 2;
        // The object's id is row * 10 + column, and it sits 10 pixels inside its area: area (1, 2)
        // with 128 x 128 areas gives id 12 at (266, 138).
        item.objects = {{a[0] * 10 + a[1], -1, 0, a[1] * areaW + 10, a[0] * areaH + 10, 0}};
        specs.push_back({a[0], a[1], {item}});
    }
    resbuild::BlockLayerSpec scenery;
    scenery.type = 2;
    return resbuild::mapBlock(mapW, mapH, areaW, areaH, {scenery}, specs);
}

std::optional<mapformat::WholeMap> decodeWhole(const Bytes& body) {
    OvDataInputStream in(std::make_shared<const platform::Bytes>(body));
    // The decoder's reason for a refusal is dropped here; callers see only an empty result.
    std::string why;
    return mapformat::decodeWholeMap(in, why);
}

std::optional<mapformat::MapBlock> decodeBlock(const Bytes& block) {
    OvDataInputStream in(std::make_shared<const platform::Bytes>(block));
    std::string why;
    return mapformat::decodeMapBlock(in, why);
}

std::shared_ptr<MapInfo> streamedMap(const std::vector<Bytes>& blocks) {
    auto map = std::make_shared<MapInfo>();
    for (const Bytes& block : blocks) {
        OvDataInputStream in(std::make_shared<const platform::Bytes>(block));
        // Each block goes through its own stream into the same map, in the order given.
        map->loadRectArea(in);
    }
    return map;
}

void MapTest::SetUp() {
    ResTest::SetUp();
    MapInfo::resetStatics();
    WapLayer::setCachePathLineResIds({});
}

void MapTest::TearDown() {
    MapInfo::resetStatics();
    WapLayer::setCachePathLineResIds({});
    ResTest::TearDown();
}

}  // namespace fixtures
