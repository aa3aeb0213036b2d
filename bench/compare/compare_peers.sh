#!/usr/bin/env bash
# Times this engine against libvips, pixman and ImageMagick in one process,
# each through its C API (compare_peers.cpp says how).  The peers' headers
# and libraries are installed here through apt for the comparison only; the
# ordinary build never needs them.
# Usage: bench/compare/compare_peers.sh [build-dir] [all|resize|composite] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
what=${2:-all}
rounds=${3:-5}

if ! pkg-config --exists vips pixman-1 MagickWand 2>/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
    libvips-dev libpixman-1-dev libmagickwand-dev pkg-config
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_BENCH=ON -DLW_COMPARE=ON >/dev/null
cmake --build "$build" -j4 --target compare_peers >/dev/null
echo "machine: $(nproc) cores; $(uptime)"
"$build/bench/compare_peers" "$what" "$rounds"
