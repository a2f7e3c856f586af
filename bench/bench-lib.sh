# Shared by the benchmark scripts (sourced, with `root` set to the project's root).

# release_build TARGET...: configures the release build and builds the targets, quietly; sets
# `build` to its folder.
release_build() {
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target "$@" >/dev/null
}

# median NUMBER... and least NUMBER...: of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
least() { printf '%s\n' "$@" | sort -n | head -1; }
