#!/usr/bin/env bash
# Builds a libFuzzer target in a clang build of its own (build/fuzz, with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs it for a while on its seed corpus; what it
# learns stays in build/fuzz/corpus/<target>.
#   tools/fuzz.sh [target] [seconds] [seed folder]    (defaults: res_body_fuzz, 60)
# Targets: res_body_fuzz (resource bodies, seeded by the resource builder), page_fuzzer
# (script pages, seeded with the .sc files found under the seed folder, by default the
# bundles of the debug build) and sdk_cipher_fuzz (R7 blocks and Base64 text, seeded with a
# few made here). Without clang it says so and does nothing.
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
  page_fuzzer)
    cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target "$target" >/dev/null
    if [[ -d "$seedFolder" ]]; then
      find "$seedFolder" -name '*.sc' -exec cp {} "$seeds"/ \;
    fi
    ;;
  sdk_cipher_fuzz)
    cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target "$target" >/dev/null
    # A block of "A" under the test key (seed 01020304) and some Base64 text.
    printf 'r70\x05\x01\x02\x03\x04\x28\x28\x2d' >"$seeds/block"
    printf 'Zm9v\r\nYmFy==' >"$seeds/base64"
    ;;
  *)
    echo "unknown fuzz target: $target" >&2
    exit 2
    ;;
esac

"$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work" "$seeds"
