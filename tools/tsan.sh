#!/usr/bin/env bash
# The tests of code shared between threads, built with ThreadSanitizer in a tree of their
# own (build/tsan):
#   tools/tsan.sh build                          builds every such test program
#   tools/tsan.sh <program> [gtest filter] [gtest arguments]
#                                                runs one, built beforehand
# The test command builds them in a phase of their own; the tests only run them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/tsan"
programs=(foundation_tests res_tests http_connection_tests sdk_core_tests)

if [[ "${1:-}" == build ]]; then
  # Line tables are enough for the reports (see the sanitizer build in CMakeLists.txt).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${programs[@]}"
  exit 0
fi

target="${1:?usage: tools/tsan.sh build | <test program> [gtest filter] [gtest arguments]}"
filter="${2:-*}"
shift $(($# < 2 ? $# : 2))
program="$(find "$build/tests" -type f -name "$target" -perm -u+x 2>/dev/null | head -n 1)"
if [[ -z "$program" ]]; then
  echo "$target has no ThreadSanitizer build yet: run tools/tsan.sh build first" >&2
  exit 1
fi
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
"$program" --gtest_filter="$filter" "$@"
