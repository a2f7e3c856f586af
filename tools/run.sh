#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs the runtime.
# Arguments go to stage; without any, it runs the demo bundle for a few frames.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/build-release.sh"
build="$root/build/release"
if (($# == 0)); then
    set -- --bundle "$build/bundles/demo" --frames 5 --headless
fi
exec "$build/app/stage" "$@"
