#!/usr/bin/env bash
# Start-up: the whole process of `stage --headless --frames 1` on the demo bundle (start, the
# first presented frame, exit) against bare_egl_frame, a program that only makes the EGL
# context and the offscreen screen and draws one frame. Release build; each is run `runs`
# times (default 30) after one warm-up run. Both the median wall time and the least CPU time
# (user + system, all threads) are compared: on a shared machine the least CPU time is the
# steadier figure.
#   bench/startup.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-30}"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target stage bundle_demo bare_egl_frame >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# measure COMMAND...: "<median wall ms> <least CPU ms>" over the runs.
measure() {
  "$@" >/dev/null 2>&1
  local walls=() cpus=() i times
  local TIMEFORMAT='%3R %3U %3S'
  for ((i = 0; i < runs; i++)); do
    times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    read -r wall user system <<<"$times"
    walls+=("$(awk -v w="$wall" 'BEGIN { printf "%d", w * 1000 }')")
    cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }')")
  done
  local median least
  median=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  least=$(printf '%s\n' "${cpus[@]}" | sort -n | head -1)
  echo "$median $least"
}

read -r bareWall bareCpu <<<"$(measure "$build/bench/bare_egl_frame")"
read -r stageWall stageCpu <<<"$(measure env -u DISPLAY -u WAYLAND_DISPLAY "$build/app/stage" --home "$home" --headless --frames 1)"
echo "bare EGL program, one frame: wall ${bareWall} ms (median), CPU ${bareCpu} ms (least of $runs)"
echo "stage --headless --frames 1:  wall ${stageWall} ms (median), CPU ${stageCpu} ms (least of $runs)"
awk -v sw="$stageWall" -v bw="$bareWall" -v sc="$stageCpu" -v bc="$bareCpu" \
  'BEGIN { printf "ratio stage / bare: wall %.2f, CPU %.2f (goal: at most 1.3)\n", sw / bw, sc / bc }'
