// Native calls through the real dispatch: one method reference, bound on its first call,
// then called over and over with its arguments on the operand stack, as the interpreter
// calls it. Reports the allocations a call makes besides what the method itself makes.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/AllocationCounter.h"
#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"
#include "tests/fixtures/PageBuilder.h"

namespace {

struct BoundCall {
    std::unique_ptr<PageRunner> page;
    int32_t index = 0;
};

BoundCall methodRef(const char* cls, const char* name, const char* desc) {
    registerScriptApi();
    PageBuilder builder("scriptPages/NativeCallBench");
    BoundCall call;
    call.index = builder.methodRef(cls, name, desc);
    call.page = std::make_unique<PageRunner>(builder.className());
    OvDataInputStream in(platform::makeBytes(builder.build()));
    call.page->parseClassFile(builder.className(), &in);
    return call;
}

// BaseInput.getPointX()I: no arguments, an int result.
void BM_NativeNoArguments(benchmark::State& state) {
    BoundCall call = methodRef("scriptAPI/baseAPI/BaseInput", "getPointX", "()I");
    long before = bench::allocationCount();
    for (auto _ : state) {
        call.page->invokeOutMethod(false, call.index);
        benchmark::DoNotOptimize(PageRunner::popInt());
    }
    state.counters["allocs/call"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NativeNoArguments);

// BaseInput.isPointAction(IIIII)Z: five ints, a boolean result.
void BM_NativeIntArguments(benchmark::State& state) {
    BoundCall call = methodRef("scriptAPI/baseAPI/BaseInput", "isPointAction", "(IIIII)Z");
    long before = bench::allocationCount();
    for (auto _ : state) {
        for (int32_t i = 0; i < 5; ++i)
            PageRunner::pushInt(i);
        call.page->invokeOutMethod(false, call.index);
        benchmark::DoNotOptimize(PageRunner::popInt());
    }
    state.counters["allocs/call"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NativeIntArguments);

// String.indexOf(Ljava/lang/String;I)I on a receiver: two references and an int.
void BM_NativeStringMethod(benchmark::State& state) {
    BoundCall call = methodRef("java/lang/String", "indexOf", "(Ljava/lang/String;I)I");
    Ref<ScriptString> text = ScriptString::make(u"native calls");
    Ref<ScriptString> search = ScriptString::make(u"c");
    long before = bench::allocationCount();
    for (auto _ : state) {
        PageRunner::push(text.get());
        PageRunner::push(search.get());
        PageRunner::pushInt(1);
        call.page->invokeOutMethod(true, call.index);
        benchmark::DoNotOptimize(PageRunner::popInt());
    }
    state.counters["allocs/call"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NativeStringMethod);

}  // namespace
