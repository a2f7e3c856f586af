#!/usr/bin/env bash
# Runs the fake SDK server on its own, on a free loopback port, for the demo and for trying
# the SDK by hand:
#   tools/sdk-server.sh [SETTINGS.json [--account NAME PASSWORD]...]
# The settings give the cipher keys (default: the tests' settings, whose keys are test keys)
# and, when they have one, the game's api key ("sdk.bridge.apiKey") for the binding endpoint;
# each --account is an account the server knows.
# It builds the server in the release build (quietly, unless the build fails), prints the
# server's address on one line and serves until its standard input closes (Ctrl-D, or the
# end of a pipe); point "sdk.server.release" of the runtime's settings at that address.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
settings="${1:-$root/tests/sdk/sdk-test-settings.json}"
(($# > 0)) && shift
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { "$root/tools/setup.sh" &&
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" --target fake_sdk_server; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "sdk-server: the build failed (above)" >&2
  exit 1
fi
"$build/tests/fixtures/fake_sdk_server" "$settings" "$@"
