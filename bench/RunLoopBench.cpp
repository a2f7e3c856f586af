// The run loop's per-frame cost: one non-waiting pass with the frame timer due, a few
// posted tasks and a schedule of pending timers, and how many allocations a pass makes.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"

using namespace std::chrono_literals;

// range(0): posts per frame; range(1): other timers pending far in the future.
static void BM_FramePass(benchmark::State& state) {
    platform::VirtualClock clock;
    platform::ClockOverride use(clock);
    platform::RunLoop loop;
    const int posts = static_cast<int>(state.range(0));
    for (int i = 0; i < state.range(1); ++i)
        loop.scheduleTimer(3600s + i * 1ms, false, [] {});
    long frames = 0;
    long work = 0;
    loop.scheduleTimer(
        platform::fromSeconds(1.0 / 60), true, [&] { ++frames; }, platform::RunLoop::Reentry::blocked);
    auto touch = [&work] { ++work; };
    // Warm up: the queues reach their working size.
    for (int i = 0; i < 4; ++i) {
        for (int p = 0; p < posts; ++p)
            loop.post(touch);
        clock.advance(platform::fromSeconds(1.0 / 60));
        loop.runOnce();
    }
    long before = bench::allocationCount();
    for (auto _ : state) {
        for (int p = 0; p < posts; ++p)
            loop.post(touch);
        clock.advance(platform::fromSeconds(1.0 / 60));
        loop.runOnce();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(frames);
    benchmark::DoNotOptimize(work);
}
BENCHMARK(BM_FramePass)->Args({0, 0})->Args({4, 0})->Args({4, 1000});
