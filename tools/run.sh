#!/usr/bin/env bash
# Installs what is missing, builds what the run needs in the release build (the runtime, the
# demo bundle and the fake SDK server; quietly, unless the build fails) and runs the runtime.
# Arguments go to stage. Without any it runs the demo bundle: in a window when there is a
# display, else headless for three seconds of frames, writing a screenshot whose path it prints.
# Unless settings are given (--settings or STAGE_SETTINGS), the game's SDK talks to a fake SDK
# server started on loopback for the run, through settings made from
# scripts/demo/sdk-settings.json; the server knows the account "demo" (password "demo1234").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { "$root/tools/setup.sh" &&
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" --target stage bundle_demo fake_sdk_server; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run: the build failed (above)" >&2
  exit 1
fi
if (($# == 0)); then
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    set -- --headless --frames 180 --screenshot "$build/demo-screenshot.png"
  fi
fi

own_settings=0
[[ -n "${STAGE_SETTINGS:-}" ]] && own_settings=1
for arg in "$@"; do
  [[ "$arg" == "--settings" ]] && own_settings=1
done
if ((own_settings)); then
  exec "$build/app/stage" "$@"
fi

# The fake SDK server serves until its standard input closes: the end of this script.
template="$root/scripts/demo/sdk-settings.json"
coproc server { exec "$build/tests/fixtures/fake_sdk_server" "$template" --account demo demo1234; }
server_in="${server[1]}"
server_pid="$server_PID"
url=""
read -r -t 10 url <&"${server[0]}" || true
settings=()
if [[ "$url" == http://127.0.0.1:* ]]; then
  sed "s|@SDK_SERVER@|$url|g" "$template" >"$build/demo-settings.json"
  settings=(--settings "$build/demo-settings.json")
  echo "run: the fake SDK server is at $url; log in as demo, password demo1234" >&2
else
  echo "run: the fake SDK server did not start; the game's SDK gets no answer" >&2
fi
status=0
"$build/app/stage" "${settings[@]}" "$@" || status=$?
eval "exec $server_in>&-"
wait "$server_pid" 2>/dev/null || true
exit "$status"
