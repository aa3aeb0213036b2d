#!/usr/bin/env bash
# Times a 200-plop soft size-54 clone stroke on an 8192 x 6144 RGBA picture
# (the picture's own pixels 100 columns left and 1500 rows up) against
# pixman compositing the same source through the same A8 masks at the same
# places (OVER), both sides in one process through their C APIs
# (clone_pixman.cpp), rounds interleaved, and prints the median of the
# per-round ratios ours / pixman (above 1: we are slower).
# Usage: bench/compare/compare_clone.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_clone_pixman
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_clone_pixman" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
