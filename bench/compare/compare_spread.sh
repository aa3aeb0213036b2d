#!/usr/bin/env bash
# Times linear and radial colour spreads over an 8192 x 6144 RGBA image
# against pixman's linear and radial gradients (same colours and geometry,
# SRC), both sides in one process through their C APIs
# (spread_pixman.cpp), rounds interleaved, and prints the median of the
# per-round ratios ours / pixman (above 1: we are slower).
# Usage: bench/compare/compare_spread.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_spread_pixman
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_spread_pixman" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
