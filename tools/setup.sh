#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: packages that are
# already installed are skipped, and the package lists are refreshed at most once.
set -euo pipefail

PACKAGES=(
  # build and test
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  # the page-side bridge script's tests
  nodejs
  # data, network, archives, text
  libsqlite3-dev libsqlitecpp-dev nlohmann-json3-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  zlib1g-dev libminizip-dev libxml2-dev libicu-dev libplist-dev
  # pictures and text
  libpng-dev libjpeg62-turbo-dev libgif-dev libfreetype-dev libfontconfig-dev fontconfig fonts-liberation2
  fonts-wqy-microhei
  # GL, window, sound
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev
  # a display server for the window tests
  xvfb xauth
  libopenal-dev libsndfile1-dev
  # the web engine behind the SDK's pages
  libwpewebkit-1.1-dev libwpebackend-fdo-1.0-dev libwpe-1.0-dev
  # benchmarks only: the Lua ports of the script benchmarks (tools/bench.sh)
  lua5.4
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
