#!/usr/bin/env bash
# Builds the release build and runs the benchmarks under bench/, then the script
# programs (tools/scriptbench.sh). Usage: tools/bench.sh [--cpu] [benchmark options]
# (--cpu: the script programs are timed by CPU time, for a busy machine).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
clock=()
if [[ "${1:-}" == --cpu ]]; then
    clock=(--cpu)
    shift
fi
"$root/tools/build-release.sh"
for bench in "$root"/build/release/bench/*_bench; do
    "$bench" "$@"
done
# The script programs against java -Xint and their Lua ports.
"$root/tools/scriptbench.sh" "${clock[@]}" "$root/build/release"
