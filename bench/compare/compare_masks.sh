#!/usr/bin/env bash
# Times bit-mask map dilation and erosion (expandBy / shrinkBy of a 4096 x
# 4096 mask by 1, 10 and 100 pixels) and growing by colour over a whole
# image (growContig) against libvips morph and flood fill, both sides in
# one process through their C APIs (masks_vips.cpp), rounds interleaved,
# and prints the median of the per-round ratios ours / libvips (above 1:
# we are slower).  libvips-dev is installed here for the comparison only;
# the build never uses it.  Usage: bench/compare/compare_masks.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}

# The peers' development packages, as bench/compare/compare_peers.sh
# installs them (the comparison targets are built together).
if ! pkg-config --exists vips pixman-1 MagickWand 2>/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
    libvips-dev libpixman-1-dev libmagickwand-dev pkg-config
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON -DLW_COMPARE=ON >/dev/null
cmake --build "$build" -j4 --target compare_masks_vips >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_masks_vips" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
