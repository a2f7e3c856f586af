#!/usr/bin/env bash
# Time to a web page's first frame: the SDK's path (web_page_bench: an entry page asked for
# through the public API, in the overlay window with its bars) against bare_web_page, a program
# that only loads the same local page in the same engine and backend and waits for its first
# frame. Each reports its first page ("cold": the engine's start and its processes' first launch)
# and the median of the next four ("warm"). The two run in turn, `rounds` times (default 3),
# so that both meet the same load of a shared machine; the medians over the rounds are compared.
# The goal: the SDK's path at most 1.3 times the bare program's, warm and cold. Release build.
#   bench/webpage.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-3}"
source "$root/bench/bench-lib.sh"
release_build web_page_bench bare_web_page

# Without a display, as a headless run has none.
unset DISPLAY WAYLAND_DISPLAY
# What the programs write to stderr, shown when one of them fails.
errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT
fail() {
  echo "webpage.sh: $1" >&2
  cat "$errors" >&2
  exit 1
}
# A time in whole milliseconds, above 0.
isTime() { [[ "$1" =~ ^[1-9][0-9]*$ ]]; }

bareCold=() bareWarm=() sdkCold=() sdkWarm=()
for ((i = 0; i < rounds; i++)); do
  bare=$("$build/bench/bare_web_page" 2>"$errors") || fail "bare_web_page failed"
  read -r _ cold _ warm <<<"$bare"
  isTime "$cold" && isTime "$warm" || fail "bare_web_page gave no times: $bare"
  bareCold+=("$cold") bareWarm+=("$warm")
  csv=$("$build/bench/web_page_bench" --benchmark_filter=BM_TimeToFirstPageFrame \
      --benchmark_format=csv 2>"$errors") || fail "web_page_bench failed"
  # The benchmark's CSV row: its counters are the last columns, named in its header; a run
  # that failed has "true" in the error column and no counters.
  read -r cold warm <<<"$(awk -F, '
        /^name,/ { for (c = 1; c <= NF; c++) { if ($c ~ /cold_ms/) cc = c; if ($c ~ /warm_ms/) wc = c
                                                if ($c == "error_occurred") ec = c }
                   next }
        /TimeToFirstPageFrame/ {
          if (ec && $ec == "true") { print "error"; exit }
          printf "%s %s\n", cc && $cc != "" ? sprintf("%.0f", $cc) : "-", wc && $wc != "" ? sprintf("%.0f", $wc) : "-" }' <<<"$csv")"
  isTime "$cold" && isTime "$warm" || fail "web_page_bench gave no times: $(grep TimeToFirstPageFrame <<<"$csv" || echo "no row")"
  sdkCold+=("$cold") sdkWarm+=("$warm")
done
bc=$(median "${bareCold[@]}")
bw=$(median "${bareWarm[@]}")
sc=$(median "${sdkCold[@]}")
sw=$(median "${sdkWarm[@]}")
echo "first page frame, medians of $rounds rounds (machine load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
echo "                      cold ms   warm ms"
printf "bare_web_page        %8s  %8s\n" "$bc" "$bw"
printf "SDK path             %8s  %8s\n" "$sc" "$sw"
awk -v sc="$sc" -v bc="$bc" -v sw="$sw" -v bw="$bw" \
  'BEGIN { printf "SDK / bare:          %8.2f  %8.2f   (goal: at most 1.3 each)\n", sc / bc, sw / bw }'
