#!/usr/bin/env bash
# Start-up: the whole process of `stage --headless --frames 1` on the demo bundle (start, the
# first presented frame, exit) against bare_egl_frame, a program that only makes the EGL
# context and the offscreen screen and draws one frame. Release build; each is run `runs`
# times (default 30) after one warm-up run, and the medians are compared.
#   bench/startup.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-30}"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target stage bundle_demo bare_egl_frame >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# median_ms COMMAND...: the median wall time of the runs, in milliseconds.
median_ms() {
  "$@" >/dev/null 2>&1
  local times=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

bare=$(median_ms "$build/bench/bare_egl_frame")
stage=$(median_ms env -u DISPLAY -u WAYLAND_DISPLAY "$build/app/stage" --home "$home" --headless --frames 1)
echo "bare EGL program, one frame: ${bare} ms (median of $runs)"
echo "stage --headless --frames 1:  ${stage} ms (median of $runs)"
awk -v s="$stage" -v b="$bare" 'BEGIN { printf "ratio stage / bare: %.2f (goal: at most 1.3)\n", s / b }'
