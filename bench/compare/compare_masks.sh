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

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_masks_vips
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_masks_vips" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
