// Drawing cost per frame on the machine's GL renderer: a thousand pictures, and a screen
// full of text (one textured quad per character, glyphs cached after the first frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchScreen.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/graphics/Image.h"

namespace {

constexpr int kWidth = bench::BenchScreen::kWidth;
constexpr int kHeight = bench::BenchScreen::kHeight;

// A function-local static, so the first benchmark to call this makes the context and screen, and
// every later benchmark in this file reuses them.
bench::BenchScreen& stage() {
    static bench::BenchScreen s;
    return s;
}

void BM_DrawThousandPictures(benchmark::State& state) {
    bench::BenchScreen& s = stage();
    if (!s.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    auto picture = Image::ImageWithSize(32, 32, true);
    {
        // A translucent 32 x 32 picture (premultiplied, as pictures with alpha are).
        auto target = picture->getGraphics();
        target->bindSelfBuffer();
        target->setColor(0x3200FF80);
        target->fillRect(0, 0, 32, 32);
        // Filling the picture bound its own buffer, so the screen's buffer is bound again before
        // the loop draws to the screen.
        s.g->bindSelfBuffer();
    }
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Positions step 37 and 23 pixels per picture and wrap so each 32-pixel picture stays on
        // screen; picture 30 lands at (1110 % 928, 690 % 608) = (182, 82).
        for (int i = 0; i < count; ++i)
            s.g->drawImage(picture.get(), (i * 37) % (kWidth - 32), (i * 23) % (kHeight - 32), 0);
        // glFinish waits for the GPU, so each iteration's time includes the drawing itself, not
        // only the queuing of it.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // kIsRate divides the iteration count by the elapsed seconds, giving frames per second.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawThousandPictures)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DrawScreenOfText(benchmark::State& state) {
    bench::BenchScreen& s = stage();
    if (!s.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    auto font = Font::FontWithSize(18);
    s.g->setFont(font);
    s.g->setColor(0xFFFFFF);
    // 30 lines of 50 characters, Latin and Chinese mixed, as a dialogue screen might hold.
    std::u16string lines[30];
    const std::u16string latin = u"The quick brown fox jumps over the lazy dog 0123";
    const std::u16string chinese = u"宽屏游戏中的文字显示测试资源加载完成请稍候再试一次吧";
    // Odd lines are Latin and even lines Chinese, each with one letter from 'A' onward appended.
    for (int i = 0; i < 30; ++i)
        lines[i] = (i % 2 ? latin : chinese) + std::u16string(1, char16_t(u'A' + i % 26));
    // Counts UTF-16 units, which gives one per character here, for the items-per-second figure.
    int characters = 0;
    for (const auto& line : lines)
        characters += static_cast<int>(line.size());
    for (auto _ : state) {
        // Lines are 21 pixels apart, so the last one starts at y 609 of the 640 rows.
        for (int i = 0; i < 30; ++i)
            s.g->drawString(lines[i], 4, i * 21);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * characters);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawScreenOfText)->Unit(benchmark::kMillisecond);

void BM_StringWidth(benchmark::State& state) {
    // Does not call stage(), so this measurement runs even where the drawing benchmarks skip.
    auto font = Font::FontWithSize(18);
    const std::u16string text = u"宽屏游戏 mixed width text";
    for (auto _ : state)
        benchmark::DoNotOptimize(font->stringWidth(text));
}
BENCHMARK(BM_StringWidth);

}  // namespace
