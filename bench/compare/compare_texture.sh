#!/usr/bin/env bash
# Times a textured colour fill of an 8192 x 6144 RGBA image (the colour
# weakened by a repeating 256 x 256 texture) against pixman compositing the
# same solid through the texture as a repeating A8 mask, both sides in one
# process through their C APIs (texture_pixman.cpp), rounds interleaved,
# and prints the median of the per-round ratios ours / pixman (above 1: we
# are slower).  Usage: bench/compare/compare_texture.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_texture_pixman
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_texture_pixman" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
