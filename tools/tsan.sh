#!/usr/bin/env bash
# Builds one test program with ThreadSanitizer (build/tsan) and runs it, for the tests of
# code shared between threads:
#   tools/tsan.sh res_tests 'LoaderThread*:ResManager*' [more gtest arguments]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: tools/tsan.sh <test program> [gtest filter] [gtest arguments]}"
filter="${2:-*}"
shift $(($# < 2 ? $# : 2))

build="$root/build/tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_C_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target "$target"
program="$(find "$build/tests" -type f -name "$target" -perm -u+x | head -n 1)"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
"$program" --gtest_filter="$filter" "$@"
