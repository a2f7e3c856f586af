#!/usr/bin/env bash
# Builds the libFuzzer targets in a clang build of their own (build/fuzz, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs one of them for a while on its
# seed corpus; what it learns stays in build/fuzz/corpus/<target>.
#   tools/fuzz.sh build                                   builds every target, runs none
#   tools/fuzz.sh [--prebuilt] [target] [seconds] [seed folder]
#                                        (defaults: res_body_fuzz, 60; --prebuilt: use the
#                                         targets as built, skip when there are none)
# Targets: res_body_fuzz (resource bodies, seeded by the resource builder), map_fuzz (map
# blocks and whole maps, seeded likewise), picture_fuzz (pictures from bytes: PNG, JPEG and
# GIF, seeded with pictures of each), page_fuzzer (script pages, seeded with every .sc
# file under the seed folder, by default the bundles of the debug build) and
# store_stream_fuzz (record-store rows and files and named streams, seeded with a store the
# record store writes), sdk_cipher_fuzz (R7 blocks and Base64 text, seeded
# with a few made here) and uipackage_fuzz (zip archives through the safe extractor and UI
# project descriptions, seeded with an empty archive and a small description). Without clang
# it says so and does nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
targets=(res_body_fuzz map_fuzz picture_fuzz page_fuzzer store_stream_fuzz sdk_cipher_fuzz uipackage_fuzz res_fuzz_seeds
  store_fuzz_seeds)

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "skipped: clang is not installed; the fuzz targets need it (tools/setup.sh installs it)"
  exit 0
fi

buildTargets() {
  # Line tables are all the sanitizers' reports need; full debug information made the build slower.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAGE_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" >/dev/null
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "$@" >/dev/null
}

if [[ "${1:-}" == build ]]; then
  buildTargets "${targets[@]}"
  exit 0
fi
prebuilt=0
if [[ "${1:-}" == --prebuilt ]]; then
  prebuilt=1
  shift
fi
target="${1:-res_body_fuzz}"
seconds="${2:-60}"
seedFolder="${3:-$root/build/debug/bundles}"
case "$target" in
  res_body_fuzz | map_fuzz | picture_fuzz | page_fuzzer) seeder=res_fuzz_seeds ;;
  store_stream_fuzz) seeder=store_fuzz_seeds ;;
  sdk_cipher_fuzz | uipackage_fuzz) seeder= ;;
  *)
    echo "unknown fuzz target: $target" >&2
    exit 2
    ;;
esac

if ((prebuilt)); then
  for needed in "$target" $seeder; do
    if [[ ! -x "$build/tests/fuzz/$needed" ]]; then
      echo "skipped: $needed is not built (tools/fuzz.sh build makes it)"
      exit 0
    fi
  done
else
  buildTargets "$target" $seeder
fi

seeds="$build/corpus/$target-seeds"
work="$build/corpus/$target"
mkdir -p "$work" "$seeds"
case "$target" in
  res_body_fuzz)
    "$build/tests/fuzz/res_fuzz_seeds" "$seeds"
    ;;
  map_fuzz)
    "$build/tests/fuzz/res_fuzz_seeds" "$seeds" maps
    ;;
  picture_fuzz)
    "$build/tests/fuzz/res_fuzz_seeds" "$seeds" pictures
    ;;
  store_stream_fuzz)
    "$build/tests/fuzz/store_fuzz_seeds" "$seeds"
    ;;
  sdk_cipher_fuzz)
    # A block of "A" under the test key (seed 01020304) and some Base64 text.
    printf 'r70\x05\x01\x02\x03\x04\x28\x28\x2d' >"$seeds/block"
    printf 'Zm9v\r\nYmFy==' >"$seeds/base64"
    ;;
  uipackage_fuzz)
    printf 'PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >"$seeds/empty.zip"
    printf '<ui><project nbr="p1" enable="true" packTime="1"/><node nbr="main" ver="1" entry="index.html"/>%s' \
      '<clientapi apiName="login" entryNodeNbr="main" hash="#login"/><clientapiForUrl apiName="bbs" url="https://x"/></ui>' \
      >"$seeds/description.xml"
    ;;
  page_fuzzer)
    # Pages of the same name in different bundles are different seeds: each is named by its
    # path under the seed folder.
    if [[ -d "$seedFolder" ]]; then
      while IFS= read -r -d '' page; do
        relative="${page#"$seedFolder"/}"
        cp "$page" "$seeds/${relative//\//_}"
      done < <(find "$seedFolder" -name '*.sc' -print0)
    fi
    ;;
esac

"$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work" "$seeds"
