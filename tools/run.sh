#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs the runtime.
# Arguments go to stage. Without any it runs the demo bundle: in a window when there is a
# display, else headless for three seconds of frames, writing a screenshot whose path it prints.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/build-release.sh"
build="$root/build/release"
if (($# == 0)); then
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
        set -- --headless --frames 180 --screenshot "$build/demo-screenshot.png"
    fi
fi
exec "$build/app/stage" "$@"
