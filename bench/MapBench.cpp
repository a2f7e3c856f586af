// A frame of a scrolling map: a 480 x 320 view of a map of four painted layers (a tileset
// grid, random tiles, two-sublayer rule tiles and scenery with pictures and animations)
// and an actor layer of 50 animated actors kept in y order, advanced and drawn each
// frame, as a game's map scene does. Reports the heap allocations per frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/AllocationCounter.h"
#include "bench/BenchScreen.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/res/MapInfo.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/Sprite.h"
#include "classes/engine/res/SpriteInfo.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tools/resbuild/MapFileBuilder.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

constexpr int kViewW = 480, kViewH = 320;
constexpr int kTiles = 100;  // the map is 100 x 100 tiles of 32 pixels
constexpr int kMapId = 100, kWalkerId = 40;

// Fills each RGBA byte from its index and the id so pictures differ, with every fourth byte
// (alpha) at 255 so the picture is opaque; for id 2, byte 0 is 62.
resbuild::Bytes picture(int id, int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : i * 5 + id * 31);
    return resbuild::imageFile(id, fixtures::encodeRgba(width, height, rgba));
}

// A kTiles x kTiles grid holding -1 where r*7 + c*3 is a multiple of emptyEvery and (r + c) %
// modulo elsewhere; with grid(4, 7), r 1 and c 2 give 13, which is not a multiple of 7, so the
// code is 3.
resbuild::CodeGrid grid(int modulo, int emptyEvery) {
    resbuild::CodeGrid codes(kTiles, std::vector<int>(kTiles));
    for (int r = 0; r < kTiles; ++r)
        for (int c = 0; c < kTiles; ++c)
            codes[r][c] = (r * 7 + c * 3) % emptyEvery == 0 ? -1 : (r + c) % modulo;
    return codes;
}

// Writes each resource as data/<id>.dat under root and truncates files left from an earlier run.
void writeBundle(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "data");
    auto put = [&](int id, const resbuild::Bytes& bytes) {
        std::ofstream out(root / "data" / (std::to_string(id) + ".dat"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    put(1, picture(1, 256, 256));  // the tileset: 64 tiles
    // Ids 2 to 5 are layer 2's images and ids 6 to 8 are layer 1's sublayer images.
    for (int id = 2; id <= 9; ++id)
        put(id, picture(id, 32, 32));
    put(10, picture(10, 48, 64));
    put(kWalkerId, resbuild::animationFile(kWalkerId, 100,
                                           {{32, 48, 16, 48, {{{2, 0, 0}, {3, 0, 16}}, {{4, 0, 0}, {5, 0, 16}}}}}));

    std::vector<resbuild::MapLayerSpec> layers(5);
    layers[0].type = 2;  // scenery, painted on top
    // 200 objects, every third one the walker animation and the rest picture 10, spread over the
    // 3200-pixel map in steps of 157 and 311; object 3 is a walker at (471, 933).
    for (int i = 0; i < 200; ++i)
        layers[0].objects.push_back({i % 3 == 0 ? kWalkerId : 10, -1, 0, (i * 157) % 3200, (i * 311) % 3200, i % 4});
    layers[1].type = 9;
    layers[1].tileWidth = layers[1].tileHeight = 32;
    layers[1].sublayers = {{{6, 7}, grid(2, 3)}, {{8, -1}, grid(2, 5)}};
    layers[2].type = 8;
    layers[2].tileWidth = layers[2].tileHeight = 32;
    layers[2].images = {2, 3, 4, 5};
    layers[2].tiles = grid(4, 7);
    layers[3].type = 1;
    layers[3].tileset = 1;
    layers[3].tileWidth = layers[3].tileHeight = 32;
    // r*7 + c*3 is at most 990, so only tile (0, 0) gets -1, and modulo 64 keeps every code within
    // the tileset's 64 tiles.
    layers[3].tiles = grid(64, 1000);
    layers[4].type = 7;  // actors
    put(kMapId, resbuild::mapFile(kMapId, kTiles * 32, kTiles * 32, layers));
}

struct Stage : bench::BenchScreen {
    Stage() {
        // The bundle is written to a fixed temp folder and the engine is pointed at it before any
        // map is asked for.
        const std::filesystem::path bundle = std::filesystem::temp_directory_path() / "stage-map-bench-bundle";
        writeBundle(bundle);
        OrvelAPI::setBundleRoot(bundle);
    }
};

void BM_MapFrame(benchmark::State& state) {
    // Static, so the GL stage and the bundle are made once even when the benchmark function runs
    // again.
    static Stage s;
    if (!s.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    auto map = std::dynamic_pointer_cast<MapInfo>(ResManager::getMapInfo(kMapId, true));
    auto walker = ResManager::getSpriteInfo(kWalkerId, true);
    if (!map || !walker) {
        state.SkipWithError("the map did not load");
        return;
    }
    map->resetLayer();
    for (int i = 0; i < 50; ++i) {
        // Actors are spread over x 400 to 899 and y 300 to 699 around the scrolled view; actor 10
        // is at (400 + 970 % 500, 300 + 610 % 400) = (870, 510).
        auto actor = Sprite::sprite(walker, 400 + (i * 97) % 500, 300 + (i * 61) % 400);
        actor->play(0, -1);
        map->addToLayer(i % 2, actor, i % 4);
    }
    int frame = 0;
    auto draw = [&] {
        // The view moves right one pixel per frame through 200 and down one per two frames through
        // 150, then wraps; frame 250 is at (450, 425).
        const int offX = 400 + frame % 200, offY = 300 + (frame / 2) % 150;
        map->paint(s.g.get(), 0, 0, offX, offY, kViewW, kViewH);
        // Actors are advanced after the map layers are painted and before they are drawn, so they
        // appear on top in their new positions.
        map->runActLayer();
        map->drawActLayer(s.g.get(), offX, offY, kViewW, kViewH);
        ++frame;
    };
    draw();  // pictures decoded and uploaded
    glFinish();
    // Counting starts after the first frame, so its decoding and upload allocations are not
    // charged to the measured frames.
    const long before = bench::allocationCount();
    for (auto _ : state) {
        draw();
        glFinish();
    }
    // The allocations made by all measured frames, divided by the number of frames.
    state.counters["allocations/frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond);

}  // namespace
