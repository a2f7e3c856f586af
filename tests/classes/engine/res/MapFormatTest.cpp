// Map resources and streamed blocks: hand-written byte vectors for every layer body (so
// that a field-order mistake the builder and the parser share shows), the builder's
// descriptions read back, damaged data refused whole, and codes that name nothing kept.
#include <gtest/gtest.h>

#include "classes/engine/res/AttrLayer.h"
#include "classes/engine/res/MapInfo.h"
#include "classes/engine/res/OvTileLayer.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/res/MapFixture.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

using fixtures::Bytes;
using fixtures::decodeBlock;
using fixtures::decodeWhole;

// Tile grid (1), a bodiless type (4) and attributes (3).
const Bytes kGridAndAttributes = {
    0x00, 0x40, 0x00, 0x20, 0x03,                          // 64 x 32, three layer entries
    0x01, 0xFF, 0xFF, 0x02, 0x00, 0x01, 0x00, 0x02,        // grid: no tileset, colour 2, 1 row, 2 cols
    0x00, 0x20, 0x00, 0x10, 0x00, 0x05, 0xFF,              //   32 x 16 tiles, data type 0, codes 5 and 255
    0x04,                                                  // no body
    0x03, 0x00, 0x08, 0x00, 0x04, 0x00, 0x01, 0x00, 0x03,  // attributes: 8 x 4 cells, 1 row, 3 cols
    0x03, 0x02, 0xC8, 0x05, 0x07,                          //   3 bytes: runs (2, 200) and (5, 7)
};

// Scenery (2), actors (7), random tiles (8) and rule tiles (9).
const Bytes kObjectsAndPictureTiles = {
    0x00, 0x10, 0x00, 0x10, 0x04,                                // 16 x 16, four layers
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,                    // scenery, one object:
    0x00, 0x0B, 0xFF, 0x03, 0x00, 0x14, 0xFF, 0xF6, 0x02,        //   id 11, colour -1, part 3, (20, -10), flip 2
    0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,                    // actors, one object:
    0x00, 0x0C, 0x00, 0x01, 0x00, 0x05, 0x00, 0x06, 0x03,        //   id 12, colour 0, series 1, (5, 6), flip 3
    0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x01, 0x00, 0x02,        // random: 8 x 8 tiles, 1 row, 2 cols
    0x02, 0x00, 0x0A, 0x00, 0x0B, 0x01, 0xFF,                    //   images 10 and 11, codes 1 and -1
    0x09, 0x00, 0x04, 0x00, 0x04, 0x00, 0x01, 0x00, 0x01,        // rule: 4 x 4 tiles, 1 x 1
    0x02, 0x01, 0xFF, 0xFF, 0x01, 0x00, 0x0D, 0xFF, 0x00,        //   sublayers [-1] and [13]; codes -1 and 0
};

// A block of layers 8, (5: none), 9, 2 and 10, with one area.
const Bytes kBlock = {
    0x03, 0xC0, 0x02, 0x80, 0x01, 0xE0, 0x01, 0x40,  // 960 x 640 map, 480 x 320 areas
    0x05,                                            // five layer entries
    0x08, 0x00, 0x20, 0x00, 0x20, 0x01, 0x00, 0x0A,  // random: 32 x 32, images [10]
    0x05,                                            // no layer
    0x09, 0x00, 0x20, 0x00, 0x20, 0x02, 0x01, 0x00, 0x0A, 0x01, 0x00, 0x0B,  // rule: [10], [11]
    0x02,                                            // scenery
    0x0A, 0x00, 0x20, 0x00, 0x10,                    // path lines: 32 x 16
    0x01, 0x00, 0x01, 0xFF, 0xFF,                    // one area: row 1, column -1
    0x04,                                            // four items
    0x08, 0x00, 0x0A, 0x01, 0x00, 0x0F, 0x02, 0x00, 0xFF,        // tiles from (10, 15), 1 x 2: 0, -1
    0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00, 0x20, 0x00,  // cell 0: sub 0 code 0, sub 1 code 0
    0x02, 0x00, 0x01, 0x00, 0x0B, 0x01, 0x00, 0x00, 0x80, 0x79,  // id 11 at (256, 128), series 15, flip 1
    0x0A, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x03,              // path line code 3
};

TEST(MapFormatTest, WholeBodiesDecodeFieldByField) {
    auto grid = decodeWhole(kGridAndAttributes);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->width, 64);
    EXPECT_EQ(grid->height, 32);
    ASSERT_EQ(grid->layers.size(), 2u);  // the bodiless entry takes one byte and makes no layer
    const auto& tiles = grid->layers[0];
    EXPECT_EQ(tiles.type, 1);
    EXPECT_EQ(tiles.tilesetId, -1);
    EXPECT_EQ(tiles.colorIndex, 2);
    EXPECT_EQ(tiles.rows, 1);
    EXPECT_EQ(tiles.cols, 2);
    EXPECT_EQ(tiles.tileW, 32);
    EXPECT_EQ(tiles.tileH, 16);
    EXPECT_EQ(tiles.tiles, (std::vector<int8_t>{5, -1}));
    const auto& attrs = grid->layers[1];
    EXPECT_EQ(attrs.type, 3);
    EXPECT_EQ(attrs.tileW, 8);
    EXPECT_EQ(attrs.tileH, 4);
    EXPECT_EQ(attrs.attributes, (std::vector<uint8_t>{200, 200, 7}));  // the second run is cut at the last column

    auto objects = decodeWhole(kObjectsAndPictureTiles);
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->layers.size(), 4u);
    const auto& scenery = objects->layers[0].objects;
    ASSERT_EQ(scenery.size(), 1u);
    EXPECT_EQ(scenery[0].resId, 11);
    EXPECT_EQ(scenery[0].colorIndex, -1);
    EXPECT_EQ(scenery[0].seriesOrPart, 3);
    EXPECT_EQ(scenery[0].x, 20);
    EXPECT_EQ(scenery[0].y, -10);
    EXPECT_EQ(scenery[0].flip, 2);
    const auto& actor = objects->layers[1].objects.at(0);
    EXPECT_EQ(objects->layers[1].type, 7);
    EXPECT_EQ(actor.resId, 12);
    EXPECT_EQ(actor.seriesOrPart, 1);
    EXPECT_EQ(actor.x, 5);
    EXPECT_EQ(actor.y, 6);
    EXPECT_EQ(actor.flip, 3);
    const auto& random = objects->layers[2];
    EXPECT_EQ(random.tileW, 8);
    EXPECT_EQ(random.cols, 2);
    EXPECT_EQ(random.imageIds, (std::vector<std::vector<int16_t>>{{10, 11}}));
    EXPECT_EQ(random.tiles, (std::vector<int8_t>{1, -1}));
    const auto& rule = objects->layers[3];
    EXPECT_EQ(rule.tileW, 4);
    EXPECT_EQ(rule.imageIds, (std::vector<std::vector<int16_t>>{{-1}, {13}}));
    EXPECT_EQ(rule.tiles, (std::vector<int8_t>{-1, 0}));
}

TEST(MapFormatTest, BlockDecodesFieldByField) {
    auto block = decodeBlock(kBlock);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->width, 960);
    EXPECT_EQ(block->height, 640);
    EXPECT_EQ(block->areaW, 480);
    EXPECT_EQ(block->areaH, 320);
    ASSERT_EQ(block->layers.size(), 4u);
    EXPECT_EQ(block->layers[0].type, 8);
    EXPECT_EQ(block->layers[0].imageIds, (std::vector<std::vector<int16_t>>{{10}}));
    EXPECT_EQ(block->layers[1].imageIds, (std::vector<std::vector<int16_t>>{{10}, {11}}));
    EXPECT_EQ(block->layers[2].type, 2);
    EXPECT_EQ(block->layers[3].tileW, 32);
    EXPECT_EQ(block->layers[3].tileH, 16);
    ASSERT_EQ(block->areas.size(), 1u);
    const auto& area = block->areas[0];
    EXPECT_EQ(area.row, 1);
    EXPECT_EQ(area.col, -1);
    ASSERT_EQ(area.items.size(), 4u);
    const auto& random = *area.items[0].tiles;
    EXPECT_EQ(random.firstRow, 10);
    EXPECT_EQ(random.firstCol, 15);
    EXPECT_EQ(random.rows, 1);
    EXPECT_EQ(random.cols, 2);
    EXPECT_EQ(random.codes, (std::vector<int8_t>{0, -1}));
    const auto& rule = *area.items[1].tiles;
    EXPECT_EQ(rule.sublayers, 2);
    EXPECT_EQ(rule.code(0, 0, 0), 0);
    EXPECT_EQ(rule.code(1, 0, 0), 0);
    EXPECT_EQ(rule.code(0, 0, 1), -1);
    EXPECT_EQ(rule.code(1, 0, 1), -1);
    const auto& object = area.items[2].objects->objects.at(0);
    EXPECT_EQ(object.resId, 11);
    EXPECT_EQ(object.x, 256);
    EXPECT_EQ(object.y, 128);
    EXPECT_EQ(object.series(), 15);
    EXPECT_EQ(object.flip(), 1);
    EXPECT_EQ(area.items[3].tiles->codes, (std::vector<int8_t>{3}));
}

// An area item of a type without a body is its type byte alone: it keeps its place (item j
// belongs to layer j), holds nothing, and may stand past the block's last layer.
TEST(MapFormatTest, AreaItemsWithoutABodyTakeTheirTypeByte) {
    const Bytes head = {0x01, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0x80};  // 256 x 256, 128 x 128 areas
    Bytes bytes = head;
    bytes.insert(bytes.end(), {2, 2, 2, 1, 0, 0, 0, 0});                 // two scenery layers, area (0, 0)
    bytes.insert(bytes.end(), {3, 0, 2, 0, 1, 0, 7, 0, 8, 0, 9, 0, 4});  // items: 0, scenery, 4
    auto block = decodeBlock(bytes);
    ASSERT_TRUE(block);
    const auto& items = block->areas.at(0).items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0].hasBody());
    ASSERT_TRUE(items[1].hasBody());
    EXPECT_EQ(items[1].objects->objects.at(0).resId, 7);
    EXPECT_EQ(items[2].type, 4);
    EXPECT_FALSE(items[2].hasBody());
}

TEST(MapFormatTest, AreaKeysPutTheRowHighAndTheColumnLow) {
    EXPECT_EQ(mapformat::areaKey(2, 3), 131075);
    EXPECT_EQ(mapformat::areaKey(0, -1), 65535);
    EXPECT_EQ(mapformat::areaKey(-1, 0), -65536);
}

TEST(MapFormatTest, LayerCountOfZeroOrLessGivesNoLayers) {
    for (uint8_t count : {0x00, 0xFF}) {
        auto map = decodeWhole({0x00, 0x10, 0x00, 0x10, count, 0x01});
        ASSERT_TRUE(map);
        EXPECT_TRUE(map->layers.empty());
    }
}

TEST(MapFormatTest, EveryTruncationIsRefused) {
    for (const Bytes* full : {&kGridAndAttributes, &kObjectsAndPictureTiles, &kBlock}) {
        for (size_t n = 0; n < full->size(); ++n) {
            SCOPED_TRACE("first " + std::to_string(n) + " of " + std::to_string(full->size()) + " bytes");
            const Bytes prefix(full->begin(), full->begin() + static_cast<std::ptrdiff_t>(n));
            if (full == &kBlock)
                EXPECT_FALSE(decodeBlock(prefix));
            else
                EXPECT_FALSE(decodeWhole(prefix));
        }
    }
}

TEST(MapFormatTest, DamagedBodiesAreRefused) {
    struct Case {
        const char* what;
        Bytes body;
    };
    const Case cases[] = {
        {"grid tile width 0", {0, 16, 0, 16, 1, 1, 0xFF, 0xFF, 0, 0, 1, 0, 1, 0, 0, 0, 16, 0, 0}},
        {"grid of 32767 x 32767 codes in no bytes",
         {0, 16, 0, 16, 1, 1, 0xFF, 0xFF, 0, 0x7F, 0xFF, 0x7F, 0xFF, 0, 8, 0, 8, 0}},
        {"grid with negative rows", {0, 16, 0, 16, 1, 1, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 1, 0, 8, 0, 8, 0, 0}},
        {"negative object count", {0, 16, 0, 16, 1, 2, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"negative attribute run bytes", {0, 16, 0, 16, 1, 3, 0, 8, 0, 8, 0, 1, 0, 1, 0xFD}},
        {"negative image count", {0, 16, 0, 16, 1, 8, 0, 8, 0, 8, 0, 1, 0, 1, 0xFF, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decodeWhole(c.body));
    }
}

TEST(MapFormatTest, DamagedBlocksAreRefused) {
    const Bytes head = {0x01, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0x80};  // 256 x 256, 128 x 128 areas
    auto withHead = [&](Bytes rest) {
        rest.insert(rest.begin(), head.begin(), head.end());
        return rest;
    };
    // The cases below differ from this sound block in one field each.
    ASSERT_TRUE(decodeBlock(withHead({1, 2, 1, 0, 0, 0, 0, 1, 2, 0, 0})));
    struct Case {
        const char* what;
        Bytes block;
    };
    const Case cases[] = {
        {"area width 0", {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0, 0}},
        {"negative area height", {0x01, 0x00, 0x01, 0x00, 0x00, 0x80, 0xFF, 0x80, 0, 0}},
        {"tile width 0", withHead({1, 10, 0, 0, 0, 16, 0, 0})},
        {"negative layer count", withHead({0xFF, 0})},
        {"negative area count", withHead({0, 0xFF})},
        {"item of another type than its layer",
         withHead({1, 10, 0, 16, 0, 16, 1, 0, 0, 0, 0, 1, 8, 0, 0, 1, 0, 0, 1, 0})},
        {"more items than layers", withHead({1, 2, 1, 0, 0, 0, 0, 2, 2, 0, 0, 2, 0, 0})},
        {"negative item count", withHead({1, 2, 1, 0, 0, 0, 0, 0xFF})},
        {"object count past the bytes", withHead({1, 2, 1, 0, 0, 0, 0, 1, 2, 0x7F, 0xFF})},
        {"negative area rows", withHead({1, 10, 0, 16, 0, 16, 1, 0, 0, 0, 0, 1, 10, 0, 0, 0xFF, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decodeBlock(c.block));
    }
}

// Codes past their image list and rule pairs for sublayers the layer lacks name nothing:
// they are kept as they stand (the layers skip them where they draw), and the rest of the
// map or block reads on.
TEST(MapFormatTest, CodesThatNameNothingAreKept) {
    auto random = decodeWhole({0, 16, 0, 16, 1, 8, 0, 8, 0, 8, 0, 1, 0, 2, 1, 0, 10, 1, 0});
    ASSERT_TRUE(random);
    EXPECT_EQ(random->layers.at(0).tiles, (std::vector<int8_t>{1, 0}));
    auto rule = decodeWhole({0, 16, 0, 16, 1, 9, 0, 8, 0, 8, 0, 1, 0, 1, 1, 1, 0, 10, 5});
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->layers.at(0).tiles, (std::vector<int8_t>{5}));

    const Bytes head = {0x01, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0x80};  // 256 x 256, 128 x 128 areas
    // A rule layer of one sublayer with image [10]; one area of 1 x 2 cells whose first cell
    // has pairs (sublayer 0, code 1) and (sublayer 2, code 3), the second (sublayer 0, code 0).
    Bytes ruleBlock = head;
    ruleBlock.insert(ruleBlock.end(), {1, 9, 0, 16, 0, 16, 1, 1, 0, 10});  // the layer
    ruleBlock.insert(ruleBlock.end(), {1, 0, 0, 0, 0, 1});                 // area (0, 0), one item
    ruleBlock.insert(ruleBlock.end(), {9, 0, 0, 1, 0, 0, 2, 2, 0x01, 0x43, 1, 0x00});  // its cells
    auto block = decodeBlock(ruleBlock);
    ASSERT_TRUE(block);
    const auto& area = *block->areas.at(0).items.at(0).tiles;
    EXPECT_EQ(area.sublayers, 3);
    EXPECT_EQ(area.code(0, 0, 0), 1);
    EXPECT_EQ(area.code(2, 0, 0), 3);
    EXPECT_EQ(area.code(1, 0, 0), -1);
    EXPECT_EQ(area.code(0, 0, 1), 0);
    EXPECT_EQ(area.code(2, 0, 1), -1);

    Bytes randomBlock = head;
    randomBlock.insert(randomBlock.end(),
                       {1, 8, 0, 16, 0, 16, 1, 0, 10, 1, 0, 0, 0, 0, 1, 8, 0, 0, 1, 0, 0, 1, 7});
    block = decodeBlock(randomBlock);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->areas.at(0).items.at(0).tiles->codes, (std::vector<int8_t>{7}));
}

// The packed byte of a streamed object is signed: series = (packed / 8) & 31, the division
// truncating toward zero, and flip = packed & 7.
TEST(MapFormatTest, PackedSeriesAndFlipAreReadFromASignedByte) {
    struct Case {
        uint8_t packed;
        int series, flip;
    };
    const Case cases[] = {{0x81, 17, 1}, {0xF9, 0, 1}, {0x80, 16, 0}, {0x7A, 15, 2}, {0xFF, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "packed 0x" << std::hex << int{c.packed});
        const Bytes bytes = {0x01, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00,    0x80,  // 256 x 256, 128 x 128 areas
                             0x01, 0x02,                                         // a scenery layer
                             0x01, 0x00, 0x00, 0x00, 0x00,                       // one area, (0, 0)
                             0x01, 0x02, 0x00, 0x01,                             // one item, one object:
                             0x00, 0x0B, 0x00, 0x10, 0x00, 0x20, c.packed};      //   id 11 at (16, 32)
        auto block = decodeBlock(bytes);
        ASSERT_TRUE(block);
        const auto& object = block->areas.at(0).items.at(0).objects->objects.at(0);
        EXPECT_EQ(object.series(), c.series);
        EXPECT_EQ(object.flip(), c.flip);
    }
}

TEST(MapFormatTest, BuilderDescriptionsReadBack) {
    const auto [id, file] = resbuild::fromDescription(nlohmann::json::parse(R"({"id": 50, "kind": 4,
        "width": 64, "height": 32, "layers": [
          {"type": 1, "tileset": -1, "colorIndex": 2, "tileWidth": 32, "tileHeight": 16, "tiles": [[5, 255]]},
          {"type": 4},
          {"type": 3, "tileWidth": 8, "tileHeight": 4, "cols": 3, "runs": [[[2, 200], [5, 7]]]}]})"),
                                                      ".");
    EXPECT_EQ(id, 50);
    // The same bytes as the hand-written vector, but for its odd run byte count.
    Bytes expected = {0x00, 0x32, 0x04};
    expected.insert(expected.end(), kGridAndAttributes.begin(), kGridAndAttributes.end());
    expected[expected.size() - 5] = 0x04;
    EXPECT_EQ(file, expected);

    const Bytes block = resbuild::blockFromDescription(nlohmann::json::parse(R"({"block": "b.bin",
        "width": 960, "height": 640, "areaWidth": 480, "areaHeight": 320, "layers": [
          {"type": 8, "tileWidth": 32, "tileHeight": 32, "images": [10]}, {"type": 5},
          {"type": 9, "tileWidth": 32, "tileHeight": 32, "sublayerImages": [[10], [11]]},
          {"type": 2}, {"type": 10, "tileWidth": 32, "tileHeight": 16}],
        "areas": [{"row": 1, "col": -1, "items": [
          {"type": 8, "firstRow": 10, "firstCol": 15, "tiles": [[0, -1]]},
          {"type": 9, "cells": [[[[0, 0], [1, 0]], []]]},
          {"type": 2, "objects": [{"res": 11, "x": 256, "y": 128, "series": 15, "flip": 1}]},
          {"type": 10, "tiles": [[3]]}]}]})"));
    EXPECT_EQ(block, kBlock);
}

using MapResourceTest = fixtures::MapTest;

TEST_F(MapResourceTest, ReadsAsAMapOrIsRefusedWithOneLine) {
    Bytes file = {0x00, 0x32, 0x04};
    file.insert(file.end(), kGridAndAttributes.begin(), kGridAndAttributes.end());
    put(50, file);
    auto map = std::dynamic_pointer_cast<MapInfo>(ResManager::getMapInfo(50, true));
    ASSERT_TRUE(map);
    EXPECT_EQ(Res::getWidth(map.get(), 0), 64);
    EXPECT_EQ(Res::getHeight(map.get(), 0), 32);
    ASSERT_EQ(map->layers.size(), 2u);
    EXPECT_EQ(map->title.get(), map->layers[0].get());
    EXPECT_EQ(map->attr.get(), map->layers[1].get());
    EXPECT_EQ(map->attr->attribute(0, 1), 200);

    platform::ConsoleCapture console;
    file[file.size() - 9] = 0xFF;  // the attribute rows turn negative
    EXPECT_FALSE(fixtures::parse(file));
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains("resource 50: map refused"));
}

}  // namespace
