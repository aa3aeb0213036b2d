#!/usr/bin/env bash
# Times a 200-plop soft size-54 brush stroke on an 8192 x 6144 RGBA picture,
# painted live and replayed from a recorded operation, against pixman
# compositing the same coverage as A8 masks at the same places (solid,
# OVER), both sides in one process through their C APIs
# (stroke_pixman.cpp), rounds interleaved, and prints the medians of the
# per-round ratios ours / pixman (above 1: we are slower).
# Usage: bench/compare/compare_stroke.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_stroke_pixman
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_stroke_pixman" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
