/*
 * Builds the seed corpora of the resource, map and picture fuzz targets with the resource file
 * builder and the test picture writers, and readies a fuzz target's process. prepareProcess runs
 * once per process: it writes a bundle of two image resources under the temporary folder, points
 * the resource code at it and makes the fuzzClock clock current. beforeEachInput runs before every
 * input, empties the resource manager and installs a sleeper that advances that same clock.
 */
#include "tests/fuzz/ResFuzzSeeds.h"

#include <fstream>

#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/res/ResManager.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/VirtualClock.h"

#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/platform/gfx/PictureWriters.h"
#include "tools/resbuild/MapFileBuilder.h"

namespace fuzzseeds {
namespace {

// A 4 x 2 indexed-colour PNG (colour type 3): each sample picks one of two palette entries, red or
// blue, and the tRNS alpha leaves the first opaque and the second at 128, so palette and
// transparency paths both get seeds.
resbuild::Bytes palettePicture() {
    fixtures::PngSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.colorType = 3;
    spec.samples = {0, 1, 0, 1, 1, 0, 1, 0};
    spec.palette = {255, 0, 0, 0, 0, 255};
    spec.trns = {255, 128};
    return fixtures::encodePng(spec);
}

resbuild::Bytes rgbPicture() {
    return fixtures::encodeRgb(4, 4, fixtures::quadrantPixels(4, 4));
}

// A map of every layer type of the whole form; its pictures are the bundle's 1 and 2.
std::vector<resbuild::MapLayerSpec> everyWholeLayer() {
    // Layer 6 is given only a type, so a layer with default, empty fields is seeded beside the
    // filled ones.
    std::vector<resbuild::MapLayerSpec> layers(7);
    layers[0].type = 1;
    layers[0].tileset = 1;
    layers[0].tileWidth = layers[0].tileHeight = 2;
    layers[0].tiles = {{0, 1}, {3, -1}};
    layers[1].type = 2;
    layers[1].objects = {{1, -1, 0, 3, 4, 1}, {14, -1, 1, -5, 9, 2}};
    layers[2].type = 3;
    layers[2].tileWidth = layers[2].tileHeight = 4;
    layers[2].cols = 3;
    layers[2].runs = {{{2, 7}, {9, 1}}, {}};
    layers[3].type = 7;
    layers[3].objects = {{14, -1, 0, 10, 30, 3}};
    layers[4].type = 8;
    layers[4].tileWidth = layers[4].tileHeight = 4;
    layers[4].images = {1, 2};
    layers[4].tiles = {{0, 1, -1}};
    layers[5].type = 9;
    layers[5].tileWidth = layers[5].tileHeight = 4;
    layers[5].sublayers = {{{1, -1}, {{0, 1}}}, {{2}, {{-1, 0}}}};
    layers[6].type = 5;
    return layers;
}

}  // namespace

// Resource ids 10 to 15 stay clear of the bundle's 1 and 2; the second image rectangle holds a
// negative value and 9s, larger than the 4 x 4 picture, so out-of-range sub-rectangles are in the
// corpus from the start.
std::vector<std::pair<std::string, resbuild::Bytes>> seedFiles() {
    const resbuild::Palette blue{{0, 0, 255, 255, 255, 255}, std::nullopt};
    return {
        {"image", resbuild::imageFile(10, rgbPicture(), {{0, 0, 2, 2}, {-1, 1, 9, 9}})},
        {"palettes", resbuild::paletteImageFile(11, palettePicture(), {blue}, {{1, 0, 2, 2}})},
        {"variant", resbuild::paletteVariantFile(12, 2, 1, 0)},
        {"reference", resbuild::referenceFile(13, 1, -1)},
        {"animation", resbuild::animationFile(14, 100,
                                              {{8, 8, 4, 8, {{{1, 0, 0, 1, 0, -1}, {2, 4, 4, 2, -1, 1}}, {}}},
                                               {4, 4, 0, 0, {{{13, 0, 0}}}}})},
        {"map", resbuild::mapFile(15, 64, 32, everyWholeLayer())},
    };
}

// The five block layers and the five area items share types 8, 9, 10, 2 and 7 in the same order,
// all layers with 8 x 8 tiles.
std::vector<std::pair<std::string, resbuild::Bytes>> mapSeedFiles() {
    std::vector<resbuild::BlockLayerSpec> layers(5);
    layers[0].type = 8;
    layers[0].images = {1, 2};
    layers[1].type = 9;
    layers[1].sublayerImages = {{1}, {2, -1}};
    layers[2].type = 10;
    layers[3].type = 2;
    layers[4].type = 7;
    for (auto& l : layers)
        l.tileWidth = l.tileHeight = 8;
    std::vector<resbuild::AreaItemSpec> items(5);
    items[0].type = 8;
    items[0].tiles = {{0, 1}, {-1, 0}};
    items[1].type = 9;
    items[1].cells = {{{{0, 0}, {1, 1}}, {}}, {{{1, 0}}, {{0, 0}}}};
    items[2].type = 10;
    items[2].firstRow = 2;
    items[2].tiles = {{1, 0, 2}};
    items[3].type = 2;
    items[3].objects = {{1, -1, 0, 4, 4, 1}, {14, -1, 1, 30, 2, 0}};
    items[4].type = 7;
    items[4].objects = {{14, -1, 0, 10, 10, 2}};
    // The third area sits at a negative column and carries only the first item.
    const std::vector<resbuild::AreaSpec> areas = {{0, 0, items}, {0, 1, items}, {1, -1, {items[0]}}};
    return {
        {"block", resbuild::mapBlock(64, 48, 16, 16, layers, areas)},
        {"empty-block", resbuild::mapBlock(64, 48, 16, 16, {}, {})},
        {"map-body", resbuild::mapBody(64, 32, everyWholeLayer())},
    };
}

std::vector<std::pair<std::string, resbuild::Bytes>> pictureSeedFiles() {
    const std::vector<uint8_t> quadrants = fixtures::quadrantPixels(16, 16);
    fixtures::JpegSpec progressive;
    progressive.width = progressive.height = 16;
    // The quadrant pixels come four bytes a pixel; copying the first three of every four gives the
    // RGB samples the progressive JPEG takes.
    for (size_t i = 0; i < quadrants.size(); i += 4)
        progressive.samples.insert(progressive.samples.end(),
                                   quadrants.begin() + static_cast<std::ptrdiff_t>(i),
                                   quadrants.begin() + static_cast<std::ptrdiff_t>(i) + 3);
    progressive.progressive = true;
    // Sample counts are width x height x components: 8 x 8 x 1 = 64 for grey, 8 x 8 x 4 = 256 for
    // CMYK.
    fixtures::JpegSpec grey{8, 8, 1, std::vector<uint8_t>(64, 90)};
    fixtures::JpegSpec cmyk{8, 8, 4, std::vector<uint8_t>(256, 200)};
    const std::vector<uint8_t>& palette = fixtures::kFourColours;
    fixtures::GifFrame clear{1, 1, 3, 2, {0, 1, 2, 3, 2, 1}, {}, 3, false};
    fixtures::GifFrame interlaced{0,  0,   2, 9, std::vector<uint8_t>(18, 1), {9, 9, 9, 200, 200, 200},
                                  -1, true};
    fixtures::GifFrame second{0, 0, 2, 2, {2, 2, 2, 2}, {}, -1, false};
    return {
        {"rgb.png", rgbPicture()},
        {"palette.png", palettePicture()},
        {"baseline.jpg", fixtures::encodeJpegRgb(16, 16, quadrants)},
        {"progressive.jpg", fixtures::encodeJpeg(progressive)},
        {"grey.jpg", fixtures::encodeJpeg(grey)},
        {"cmyk.jpg", fixtures::encodeJpeg(cmyk)},
        {"clear.gif", fixtures::encodeGif({5, 4, palette, {clear}})},
        {"interlaced.gif", fixtures::encodeGif({2, 9, {}, {interlaced}})},
        {"animated.gif", fixtures::encodeGif({3, 3, palette, {clear, second}})},
    };
}

// Each resource goes to data/<id>.dat, with its file name and its own id the same; trunc rewrites
// files a previous run left.
void writeBundle(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "data");
    const std::pair<int, resbuild::Bytes> files[] = {
        {1, resbuild::imageFile(1, rgbPicture(), {{0, 0, 2, 2}})},
        {2, resbuild::paletteImageFile(2, palettePicture(), {{{9, 9, 9, 8, 8, 8}, std::nullopt}})},
    };
    for (const auto& [id, bytes] : files) {
        std::ofstream out(root / "data" / (std::to_string(id) + ".dat"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// One clock per process, a function-local static, so prepareProcess and the sleeper reach the same
// object.
platform::VirtualClock& fuzzClock() {
    static platform::VirtualClock clock;
    return clock;
}

void prepareProcess(const std::string& bundleFolder) {
    platform::Console::setLogSink([](std::string_view) {});
    platform::Clock::setCurrent(&fuzzClock());
    // The folder name is fixed per target, so every run of a target writes and reads the same
    // bundle folder.
    const std::filesystem::path bundle = std::filesystem::temp_directory_path() / bundleFolder;
    writeBundle(bundle);
    OrvelAPI::setBundleRoot(bundle);
}

void beforeEachInput() {
    // Emptied so that nothing loaded for one input is still there for the next.
    ResManager::reset();
    // Each pause moves the virtual clock on 40 seconds and returns at once, with no real waiting.
    ResManager::setSleeper([](platform::Duration) { fuzzClock().advance(std::chrono::seconds(40)); });
}

}  // namespace fuzzseeds
