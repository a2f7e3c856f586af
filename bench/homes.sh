#!/usr/bin/env bash
# Several processes on one home: rounds of four `stage --headless --frames 1` started together on
# a fresh home, each round ending with SQLite's integrity check of the SDK's database
# (Documents/kxgame.db) and a look at the runs' diagnostics for a database found malformed or a
# user defaults write that failed. Release build; prints each round that went wrong and the count.
# The test command runs a few such rounds on the sanitizer build (stage_app_tests); this runs many.
#   bench/homes.sh [rounds] [processes]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-30}"
processes="${2:-4}"
source "$root/bench/bench-lib.sh"
release_build stage bundle_demo database_check
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bad=0
started=$(date +%s.%N)
for round in $(seq 1 "$rounds"); do
  home="$work/home"
  rm -rf "$home" "$work"/err.* "$work"/status.*
  mkdir -p "$home"
  for i in $(seq 1 "$processes"); do
    # A run that hangs (one process waiting on another for ever) ends as a bad round.
    (env -u DISPLAY -u WAYLAND_DISPLAY ALSOFT_DRIVERS=null timeout 120 "$build/app/stage" --home "$home" --headless --frames 1 \
      >/dev/null 2>"$work/err.$i"; echo $? >"$work/status.$i") &
  done
  wait
  verdict=$("$build/bench/database_check" "$home/Documents/kxgame.db" || true)
  statuses=$(cat "$work"/status.* | tr '\n' ' ')
  faults=$(grep -h "disk image is malformed\|is damaged\|could not write" "$work"/err.* | head -2 || true)
  if [[ "$verdict" != ok || -n "$faults" || "$statuses" =~ [1-9] ]]; then
    bad=$((bad + 1))
    echo "round $round: integrity: $verdict; exit statuses: $statuses${faults:+; $faults}"
  fi
done
elapsed=$(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
echo "$processes processes on one fresh home, $rounds rounds in $elapsed s: $bad went wrong"
[[ "$bad" -eq 0 ]]
