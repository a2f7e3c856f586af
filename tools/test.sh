#!/usr/bin/env bash
# Installs what is missing, builds the debug build (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"

build="$root/build/debug"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTAGE_SANITIZE=ON >/dev/null
cmake --build "$build"
cd "$build"
# No sound card here: OpenAL plays into its null driver.
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
ctest --output-on-failure -j"$(nproc)" "$@"
