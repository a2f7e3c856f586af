#!/usr/bin/env bash
# Installs what is missing, builds the debug build (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"

build="$root/build/debug"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTAGE_SANITIZE=ON >/dev/null
cmake --build "$build"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@")

# A full run also fuzzes the page parser briefly (clang and libFuzzer), seeded with the
# pages of the bundles just built. STAGE_FUZZ_SECONDS=0 skips it.
seconds="${STAGE_FUZZ_SECONDS:-10}"
if (($# == 0)) && ((seconds > 0)) && command -v clang++ >/dev/null; then
    fuzz="$root/build/fuzz"
    cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DSTAGE_FUZZ=ON >/dev/null
    cmake --build "$fuzz" --target page_fuzzer
    corpus="$(mktemp -d)"
    trap 'rm -rf "$corpus"' EXIT
    find "$build/bundles" -name '*.sc' -exec cp {} "$corpus"/ \;
    echo "Fuzzing the page parser for ${seconds} s"
    "$fuzz/tests/fuzz/page_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
        "$corpus" 2>"$fuzz/page_fuzzer.log" || { tail -n 60 "$fuzz/page_fuzzer.log"; exit 1; }
    echo "Page parser fuzzing: no crash ($(ls "$corpus" | wc -l) inputs in the corpus)"
fi
