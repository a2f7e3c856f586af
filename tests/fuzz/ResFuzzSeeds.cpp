#include "tests/fuzz/ResFuzzSeeds.h"

#include <fstream>

#include "tests/classes/engine/graphics/PngWriter.h"

namespace fuzzseeds {
namespace {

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

}  // namespace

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
    };
}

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

}  // namespace fuzzseeds
