#!/usr/bin/env bash
# Times filling a thumbnail strip with 200 thumbnails of 4000 x 3000
# pictures against libvips's thumbnail, and a strip's scroll repaint against
# a 16 ms frame (thumbnail_strip_peers.cpp says how), on the machine's
# threads and on one.  libvips's development files are installed here for
# the comparison only; the build never needs them.
# Usage: bench/compare/compare_thumbnails.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}

if ! pkg-config --exists vips 2>/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends libvips-dev pkg-config
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON -DLW_COMPARE_THUMBNAILS=ON >/dev/null
cmake --build "$build" -j4 --target compare_thumbnails >/dev/null
for threads in 0 1; do
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  "$build/bench/compare_thumbnails" "$rounds" "$threads"
  echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
done
