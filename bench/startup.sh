#!/usr/bin/env bash
# Start-up: the whole process of `stage --headless --frames 1` on the demo bundle (start, the
# first presented frame, exit) against bare_egl_frame, a program that only makes the EGL
# context and the offscreen screen and draws one frame. Release build; each is run `runs`
# times (default 30, the two in turn) after one warm-up run.
# The goal is on the time from start to exit: the median wall times, at most 1.3 times the
# bare program's. The CPU time of all threads (user + system) is shown beside it as a check
# on where extra work goes: its least (the steadier figure on a shared machine) and median.
#   bench/startup.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-30}"
source "$root/bench/bench-lib.sh"
release_build stage bundle_demo bare_egl_frame
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# timed COMMAND...: "<wall ms> <CPU ms>" of one run.
timed() {
  local TIMEFORMAT='%3R %3U %3S' times wall user system
  times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  read -r wall user system <<<"$times"
  awk -v w="$wall" -v u="$user" -v s="$system" 'BEGIN { printf "%d %d\n", w * 1000, (u + s) * 1000 }'
}

# Without a display, as a headless run has none; unset here rather than through `env` in front
# of stage, so that both programs are started alike and no other program is timed with stage.
unset DISPLAY WAYLAND_DISPLAY
bare=("$build/bench/bare_egl_frame")
stage=("$build/app/stage" --home "$home" --headless --frames 1)
"${bare[@]}" >/dev/null 2>&1
"${stage[@]}" >/dev/null 2>&1
# The two take turns, so that both meet the same load of a shared machine.
bareWalls=() bareCpus=() stageWalls=() stageCpus=()
for ((i = 0; i < runs; i++)); do
  read -r wall cpu <<<"$(timed "${bare[@]}")"
  bareWalls+=("$wall") bareCpus+=("$cpu")
  read -r wall cpu <<<"$(timed "${stage[@]}")"
  stageWalls+=("$wall") stageCpus+=("$cpu")
done
bareWall=$(median "${bareWalls[@]}")
bareCpu=$(least "${bareCpus[@]}")
stageWall=$(median "${stageWalls[@]}")
stageCpu=$(least "${stageCpus[@]}")
bareCpuMedian=$(median "${bareCpus[@]}")
stageCpuMedian=$(median "${stageCpus[@]}")
echo "bare EGL program, one frame: wall ${bareWall} ms (median), CPU ${bareCpu} ms (least of $runs), ${bareCpuMedian} ms (median)"
echo "stage --headless --frames 1:  wall ${stageWall} ms (median), CPU ${stageCpu} ms (least of $runs), ${stageCpuMedian} ms (median)"
awk -v sw="$stageWall" -v bw="$bareWall" \
  'BEGIN { printf "start to exit, stage / bare, median wall: %.2f (goal: at most 1.3)\n", sw / bw }'
awk -v sc="$stageCpu" -v bc="$bareCpu" -v sm="$stageCpuMedian" -v bm="$bareCpuMedian" \
  'BEGIN { printf "CPU of all threads, stage / bare (a check beside the goal): least %.2f, median %.2f\n", sc / bc, sm / bm }'
