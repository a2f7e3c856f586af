#!/usr/bin/env bash
# Builds the release build and runs the benchmarks under bench/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build"
for bench in "$build"/bench/*_bench; do
    "$bench" "$@"
done
# The script programs against java -Xint.
"$root/tools/scriptbench.sh" "$build"
