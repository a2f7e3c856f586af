#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs the runtime.
# Arguments go to stage.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/build-release.sh"
exec "$root/build/release/app/stage" "$@"
