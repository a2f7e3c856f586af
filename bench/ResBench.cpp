// Resource loading and first drawing: a set of image, palette, variant, reference and
// animation resources read from a bundle folder, then drawn once each (which decodes
// and uploads their pictures), as the first frames of a scene do.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/BenchScreen.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/SpriteInfo.h"
#include "platform/gl/GLReleaseQueue.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

constexpr int kWidth = bench::BenchScreen::kWidth;
constexpr int kHeight = bench::BenchScreen::kHeight;

// Ids: 1-10 pictures (256 x 256), 11-15 palette pictures (128 x 128, 4 palettes),
// 16-25 palette variants, 26-35 references, 36-40 animations (4 frames of 3 parts).
constexpr int kFirst = 1, kLast = 40;

void writeBundle(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "data");
    auto put = [&](int id, const resbuild::Bytes& bytes) {
        std::ofstream out(root / "data" / (std::to_string(id) + ".dat"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    for (int id = 1; id <= 10; ++id) {
        std::vector<uint8_t> rgba(256 * 256 * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<uint8_t>(i * 7 + id * 13);
        put(id,
            resbuild::imageFile(id, fixtures::encodeRgba(256, 256, rgba), {{0, 0, 64, 64}, {64, 0, 64, 64}}));
    }
    fixtures::PngSpec spec;
    spec.width = spec.height = 128;
    spec.colorType = 3;
    for (int i = 0; i < 128 * 128; ++i)
        spec.samples.push_back(static_cast<uint8_t>((i / 128 + i % 128) % 16));
    for (int c = 0; c < 16; ++c)
        spec.palette.insert(spec.palette.end(), {uint8_t(c * 16), uint8_t(255 - c * 16), 128});
    std::vector<resbuild::Palette> extra(3, resbuild::Palette{spec.palette, std::nullopt});
    for (int id = 11; id <= 15; ++id)
        put(id, resbuild::paletteImageFile(id, fixtures::encodePng(spec), extra));
    for (int id = 16; id <= 25; ++id)
        put(id, resbuild::paletteVariantFile(id, 11 + id % 5, id % 4, -1));
    for (int id = 26; id <= 35; ++id)
        put(id, resbuild::referenceFile(id, 1 + id % 10, id % 2));
    for (int id = 36; id <= 40; ++id) {
        resbuild::Series series{128, 128, 64, 128, {}};
        for (int f = 0; f < 4; ++f)
            series.frames.push_back({{1 + f, 0, 0}, {11 + f, 64, 0, 2}, {16 + f, 0, 64}});
        put(id, resbuild::animationFile(id, 100, {series}));
    }
}

// The screen to draw on and the resource bundle, made once for the whole run.
struct Stage : bench::BenchScreen {
    Stage() {
        const std::filesystem::path bundle =
            std::filesystem::temp_directory_path() / "stage-res-bench-bundle";
        writeBundle(bundle);
        OrvelAPI::setBundleRoot(bundle);
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

void loadAll() {
    for (int id = kFirst; id <= kLast; ++id)
        benchmark::DoNotOptimize(ResManager::getRes(id, true));
}

// Reading and parsing the files (pictures stay compressed).
void BM_LoadResourceSet(benchmark::State& state) {
    stage();
    for (auto _ : state) {
        state.PauseTiming();
        ResManager::clearAllBuffer(false);
        state.ResumeTiming();
        loadAll();
    }
    state.SetItemsProcessed(state.iterations() * (kLast - kFirst + 1));
}
BENCHMARK(BM_LoadResourceSet)->Unit(benchmark::kMillisecond);

// Loading and the first draw of each, with every picture decoded and uploaded anew.
void BM_LoadAndFirstDrawResourceSet(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ResManager::clearAllBuffer(false);
        platform::drainGLReleases();
        state.ResumeTiming();
        loadAll();
        for (int id = kFirst; id <= kLast; ++id) {
            if (auto res = ResManager::getRes(id))
                res->draw(s.g.get(), (id * 37) % kWidth, (id * 53) % kHeight, 0);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * (kLast - kFirst + 1));
}
BENCHMARK(BM_LoadAndFirstDrawResourceSet)->Unit(benchmark::kMillisecond);

// Drawing the loaded set again: pictures come from the resources (or the cache).
void BM_DrawLoadedResourceSet(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    ResManager::clearAllBuffer(false);
    loadAll();
    for (auto _ : state) {
        for (int id = kFirst; id <= kLast; ++id) {
            if (auto res = ResManager::getRes(id))
                res->draw(s.g.get(), (id * 37) % kWidth, (id * 53) % kHeight, 0);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * (kLast - kFirst + 1));
}
BENCHMARK(BM_DrawLoadedResourceSet)->Unit(benchmark::kMillisecond);

}  // namespace
