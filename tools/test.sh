#!/usr/bin/env bash
# Installs what is missing, builds the debug build (AddressSanitizer and
# UndefinedBehaviorSanitizer), the fuzz targets (a clang build of their own) and the
# ThreadSanitizer test programs (a tree of their own), then runs every test. Each phase
# says its name and how long it took. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/debug"
started=$SECONDS
# No sound card here: OpenAL plays into its null driver.
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

# phase NAME COMMAND...: runs the command as one named, timed phase.
phase() {
  local name="$1" begun=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  local spent=$((SECONDS - begun))
  printf '== %s: %dm%02ds%s\n' "$name" $((spent / 60)) $((spent % 60)) "$( ((status)) && echo ", failed ($status)")"
  return "$status"
}

configure() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTAGE_SANITIZE=ON >/dev/null
}

phase "setup" "$root/tools/setup.sh"
phase "configure" configure
phase "sanitizer build" cmake --build "$build"
phase "fuzz targets build" "$root/tools/fuzz.sh" build
phase "thread sanitizer build" "$root/tools/tsan.sh" build
status=0
phase "tests" bash -c 'cd "$1" && shift && ctest --output-on-failure -j"$(nproc)" "$@"' ctest "$build" "$@" || status=$?
total=$((SECONDS - started))
printf '== all phases: %dm%02ds\n' $((total / 60)) $((total % 60))
exit "$status"
