#!/usr/bin/env bash
# Times the perspective resampling of a 4000 x 3000 RGBA image (bilinear,
# through one projective matrix) against pixman's projective transform,
# both sides in one process through their C APIs (perspective_pixman.cpp),
# rounds interleaved, and prints the median of the per-round ratios ours /
# pixman (above 1: we are slower), with our worker pool at one thread and
# at its default.  Usage: bench/compare/compare_perspective.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_perspective_pixman
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_perspective_pixman" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
