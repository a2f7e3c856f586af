// Reading and writing the engine's big-endian values: the cost every data format pays.
#include <benchmark/benchmark.h>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/core/OvDataOutputStream.h"

// Each iteration makes a new output stream, writes count ints, then reads them back through an
// input stream over its bytes, so both directions and the stream setup are timed.
static void BM_WriteThenReadInts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        OvDataOutputStream out;
        for (int i = 0; i < count; ++i)
            out.writeInt(i);
        OvDataInputStream in(out.toByteArray());
        int64_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += in.readInt();
        benchmark::DoNotOptimize(sum);
    }
    // One item for each int, so the items-per-second figure is ints per second.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WriteThenReadInts)->Arg(4096);

static void BM_ReadUtf(benchmark::State& state) {
    // The 256 strings are written once outside the timed loop, so only readUTF is measured, and
    // each iteration reads from the first byte with a new input stream.
    OvDataOutputStream out;
    for (int i = 0; i < 256; ++i)
        out.writeUTF(u"sprite_frame_中文_name");
    auto data = out.toByteArray();
    for (auto _ : state) {
        OvDataInputStream in(data);
        for (int i = 0; i < 256; ++i)
            benchmark::DoNotOptimize(in.readUTF());
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ReadUtf);
