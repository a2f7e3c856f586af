#!/usr/bin/env bash
# Builds a libFuzzer target in a clang build of its own (build/fuzz, with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs it for a while on its seed corpus; what it
# learns stays in build/fuzz/corpus/<target>.
#   tools/fuzz.sh [target] [seconds] [seed folder]    (defaults: res_body_fuzz, 60)
# Targets: res_body_fuzz (resource bodies, seeded by the resource builder), map_fuzz (map
# blocks and whole maps, seeded likewise), page_fuzzer
# (script pages, seeded with the .sc files found under the seed folder, by default the
# bundles of the debug build) and store_stream_fuzz (record-store rows and files and named
# streams, seeded with a store the record store writes). Without clang it says so and does nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:-res_body_fuzz}"
seconds="${2:-60}"
seedFolder="${3:-$root/build/debug/bundles}"

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "skipped: clang is not installed; the fuzz targets need it (tools/setup.sh installs it)"
  exit 0
fi

build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAGE_FUZZ=ON >/dev/null

seeds="$build/corpus/$target-seeds"
work="$build/corpus/$target"
mkdir -p "$work" "$seeds"
case "$target" in
  res_body_fuzz)
    cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target "$target" res_fuzz_seeds >/dev/null
    "$build/tests/fuzz/res_fuzz_seeds" "$seeds"
    ;;
  map_fuzz)
    cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target "$target" res_fuzz_seeds >/dev/null
    "$build/tests/fuzz/res_fuzz_seeds" "$seeds" maps
    ;;
  page_fuzzer)
    cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target "$target" >/dev/null
    if [[ -d "$seedFolder" ]]; then
      find "$seedFolder" -name '*.sc' -exec cp {} "$seeds"/ \;
    fi
    ;;
  store_stream_fuzz)
    cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target "$target" store_fuzz_seeds >/dev/null
    "$build/tests/fuzz/store_fuzz_seeds" "$seeds"
    ;;
  *)
    echo "unknown fuzz target: $target" >&2
    exit 2
    ;;
esac

"$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work" "$seeds"
