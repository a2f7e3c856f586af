// The resource file builder's readable description: every kind written as files that
// the resource manager then reads back; descriptions it cannot build are refused.
#include <gtest/gtest.h>

#include <fstream>

#include "classes/engine/res/Png.h"
#include "classes/engine/res/SpriteFrame.h"
#include "classes/engine/res/SpriteInfo.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/classes/engine/res/ResFixture.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

// Each test writes a JSON description to bundle/src/resources.json. The pictures it names are
// written beside it in src.
class ResBuilderTest : public fixtures::ResTest {
  protected:
    // Every call overwrites the same file, so the refusal loop reuses one path.
    std::filesystem::path describe(const std::string& json) {
        const std::filesystem::path path = bundle / "src" / "resources.json";
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before buildAll reads it.
        std::ofstream(path) << json;
        return path;
    }
};

TEST_F(ResBuilderTest, DescriptionGivesFilesOfEveryKind) {
    std::filesystem::create_directories(bundle / "src");
    fixtures::writeFile((bundle / "src" / "hero.png").string(),
                        fixtures::encodeRgb(8, 4, fixtures::quadrantPixels(8, 4)));
    fixtures::PngSpec indexed;
    indexed.width = 2;
    indexed.height = 2;
    indexed.colorType = 3;
    indexed.samples = {0, 1, 1, 0};
    indexed.palette = {255, 0, 0, 0, 0, 255};
    fixtures::writeFile((bundle / "src" / "tiles.png").string(), fixtures::encodePng(indexed));
    // There are five entries. Entry 44 is a palette variant of 43, entry 45 refers to rectangle 1
    // of 42, and entry 46 is an animation whose single part is 45.
    const auto path = describe(R"([
        {"id": 42, "kind": 1, "png": "hero.png", "rects": [[0, 0, 4, 4], [4, 0, 4, 4]]},
        {"id": 43, "kind": 13, "png": "tiles.png", "palettes": [["00ff00", "ffffff80"]]},
        {"id": 44, "kind": 5, "source": 43, "palette": 1},
        {"id": 45, "kind": 6, "source": 42, "rect": 1},
        {"id": 46, "kind": 3, "delay": 90, "series": [{"width": 8, "height": 4, "baseX": 4, "baseY": 4,
            "frames": [[{"image": 45, "x": 1, "y": 2, "flip": 3, "rect": 0, "palette": 2}], []]}]}
    ])");
    // One file is written per entry into bundle/data, where ResManager then finds them by id.
    const auto written = resbuild::buildAll(path, bundle / "data");
    EXPECT_EQ(written.size(), 5u);

    auto image = ResManager::getPng(42, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 8);
    // Rectangle 1 is the second entry of "rects".
    EXPECT_EQ(image->getAllRefs().at(1), (Png::Rect{4, 0, 4, 4}));
    auto palettes = ResManager::getPng(43, true);
    ASSERT_TRUE(palettes);
    // The count is two: the picture's own palette plus the one listed palette.
    EXPECT_EQ(palettes->getColorNum(), 2);
    std::vector<resbuild::Chunk> second = resbuild::splitChunks(palettes->buildColorPng(1));
    ASSERT_EQ(second.size(), 4u);  // IHDR, PLTE, tRNS, IDAT
    // "ffffff80" puts white into PLTE and 0x80, which is 128, into tRNS. The colour given without
    // an alpha part gets 255.
    EXPECT_EQ(second[1].data, (resbuild::Bytes{0, 255, 0, 255, 255, 255}));
    EXPECT_EQ(second[2].data, (resbuild::Bytes{255, 128}));
    auto variant = ResManager::getPng(44, true);
    ASSERT_TRUE(variant);
    EXPECT_EQ(variant->getColorIndex(), 1);
    // The variant holds the same source object that ResManager returns for 43.
    EXPECT_EQ(variant->getOriPng(), palettes);
    auto reference = ResManager::getPng(45, true);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->getRefIndex(), 1);
    auto animation = ResManager::getSpriteInfo(46, true);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->getDelay(), 90);
    EXPECT_EQ(animation->getSeriesSize(0), 2);
    // The first frame holds the single part. The second frame, written as an empty list, still
    // counts toward the series size of 2.
    const SpriteFrame& frame = *animation->getFrames()[0][0];
    EXPECT_EQ(frame.getRefsId(0), 45);
    EXPECT_EQ(frame.getRefsFlip(0), 3);
    EXPECT_EQ(frame.getRefsY(0), 2);
    EXPECT_EQ(frame.getColorIndex(0), 2);
}

TEST_F(ResBuilderTest, MapsAndBlocksAreWrittenUnderTheirNames) {
    const auto path = describe(R"([
        {"id": 60, "kind": 4, "width": 64, "height": 32, "layers": [{"type": 4}]},
        {"block": "first.bin", "width": 64, "height": 32, "areaWidth": 32, "areaHeight": 32}
    ])");
    const auto written = resbuild::buildAll(path, bundle / "data");
    ASSERT_EQ(written.size(), 2u);
    // A block is written under its own file name in the output folder. Results keep the
    // description's order, so the block is second.
    EXPECT_EQ(written[1], bundle / "data" / "first.bin");
    auto map = ResManager::getMapInfo(60, true);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->mapWidth(), 64);
}

// Each description has one fault, such as an unknown kind, a missing id, a missing file, truncated
// JSON, ragged tiles or a path outside the output folder. buildAll must throw BuildError for each.
TEST_F(ResBuilderTest, BadDescriptionsAreRefused) {
    const char* cases[] = {
        R"({"id": 1, "kind": 2})",
        R"({"id": 40000, "kind": 6, "source": 1})",
        R"({"kind": 6, "source": 1})",
        R"({"id": 1, "kind": 1, "png": "missing.png"})",
        R"({"id": 1, "kind": 13, "png": "resources.json"})",
        R"({"id": 1, "kind": 3, "series": [{"frames": [[{"image": 2, "y": 9000}]]}]})",
        R"({"id": 1, "kind": 13, "png": "x.png", "palettes": [["12345"]]})",
        R"([{"id": 1, "kind": 6, "source": 1}, )",
        R"({"id": 1, "kind": 4, "width": 10, "height": 10, "layers": [{"type": 8, "tiles": [[1, 2], [3]]}]})",
        R"({"id": 1, "kind": 4, "width": 10, "height": 10, "layers": [{"type": 8, "tiles": [[300]]}]})",
        R"({"block": "../escape.bin", "width": 1, "height": 1, "areaWidth": 1, "areaHeight": 1})",
        R"({"block": "b.bin", "width": 1, "height": 1, "areaWidth": 1, "areaHeight": 1, "areas": [{"row": 0,
            "col": 0, "items": [{"type": 2, "objects": [{"res": 1, "series": 32}]}]}]})",
        R"({"block": "b.bin", "width": 1, "height": 1, "areaWidth": 1, "areaHeight": 1, "areas": [{"row": 0,
            "col": 0, "items": [{"type": 2, "objects": [{"res": 1, "series": 16, "flip": 1}]}]}]})",
    };
    // The JSON is streamed into the failure message so a failing case can be identified.
    for (const char* json : cases) {
        EXPECT_THROW(resbuild::buildAll(describe(json), bundle / "out"), resbuild::BuildError) << json;
    }
}

}  // namespace
