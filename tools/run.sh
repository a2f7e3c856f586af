#!/usr/bin/env bash
# Installs what is missing, builds what the run needs in the release build (the runtime and
# the demo bundle; quietly, unless the build fails) and runs the runtime.
# Arguments go to stage. Without any it runs the demo bundle: in a window when there is a
# display, else headless for three seconds of frames, writing a screenshot whose path it prints.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { "$root/tools/setup.sh" &&
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" --target stage bundle_demo; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run: the build failed (above)" >&2
  exit 1
fi
if (($# == 0)); then
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
        set -- --headless --frames 180 --screenshot "$build/demo-screenshot.png"
    fi
fi
exec "$build/app/stage" "$@"
