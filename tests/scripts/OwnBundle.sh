#!/usr/bin/env bash
# Runs the README's commands that make a bundle of one page (the block between the
# "own-bundle" markers), as they are written, in a temporary folder where build/release is the
# build under test and scripts/ the project's, and checks that the page ran: its lines on
# standard output. The tools are the build's own; nothing is built here but the example.
#   OwnBundle.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The block: the lines between the markers, inside one ```sh fence.
sed -n '/^<!-- own-bundle: begin -->$/,/^<!-- own-bundle: end -->$/p' "$root/README.md" >"$work/section"
if [[ "$(sed -n 2p "$work/section")" != '```sh' || "$(tail -n 2 "$work/section" | head -n 1)" != '```' ]]; then
  echo "OwnBundle: no \`\`\`sh block between the own-bundle markers in README.md" >&2
  exit 1
fi
sed '1,2d' "$work/section" | head -n -2 >"$work/commands.sh"

mkdir -p "$work/run/build"
ln -s "$build" "$work/run/build/release"
ln -s "$root/scripts" "$work/run/scripts"
status=0
(cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY -u STAGE_SETTINGS STAGE_HOME="$work/home" \
  bash -euo pipefail "$work/commands.sh") >"$work/out" 2>"$work/err" || status=$?

fail() {
  echo "OwnBundle: $1" >&2
  echo "--- the commands' standard output:" >&2
  cat "$work/out" >&2
  echo "--- their standard error:" >&2
  cat "$work/err" >&2
  exit 1
}
((status == 0)) || fail "the commands ended with status $status"
# init measured the picture resource; each of the three frames was drawn.
for line in "hello: picture 48 x 32" "hello: frame 1" "hello: frame 3"; do
  grep -qxF "$line" "$work/out" || fail "no line \"$line\""
done
grep -qxF "hello: frame 4" "$work/out" && fail "more frames than the three asked for"
echo "OwnBundle: the README's bundle was made and ran"
