#!/usr/bin/env bash
# Memory of a long headless run: the peak resident size of `stage --headless --frames N` on
# the demo bundle (default 3000 frames) with the GL driver's rasteriser threads as it chooses,
# against the same run with a single-threaded rasteriser (LP_NUM_THREADS=0). Release build.
#   bench/memory.sh [frames]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
frames="${1:-3000}"
source "$root/bench/bench-lib.sh"
release_build stage bundle_demo
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# peak_kib [VAR=value...]: peak resident KiB of the run, with the environment given.
peak_kib() {
  env -u DISPLAY -u WAYLAND_DISPLAY "$@" /usr/bin/time -f '%M %e' -o "$home/time" \
    "$build/app/stage" --home "$home" --headless --frames "$frames" >/dev/null 2>&1
  read -r kib seconds <"$home/time"
  echo "$kib $seconds"
}

read -r threaded threadedSeconds < <(peak_kib)
read -r single singleSeconds < <(peak_kib LP_NUM_THREADS=0)
echo "peak RSS, $frames headless frames, rasteriser threads: $((threaded / 1024)) MiB (${threadedSeconds} s)"
echo "peak RSS, $frames headless frames, LP_NUM_THREADS=0:   $((single / 1024)) MiB (${singleSeconds} s)"
awk -v t="$threaded" -v s="$single" 'BEGIN { printf "ratio threaded / single: %.2f (goal: at most 1.2)\n", t / s }'
