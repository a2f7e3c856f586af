#!/usr/bin/env bash
# Builds the release build and runs the benchmarks under bench/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/build-release.sh"
for bench in "$root"/build/release/bench/*_bench; do
    "$bench" "$@"
done
# The script programs against java -Xint and their Lua ports.
"$root/tools/scriptbench.sh" "$root/build/release"
