#!/usr/bin/env bash
# Times the bucket fill of a uniform 8192 x 6144 picture against libvips
# vips_draw_flood (and memset as the floor), and the linear and circular
# gradient fills against pixman's linear and radial gradients, both sides
# in one process through their C APIs (spread_fill_peers.cpp), rounds
# interleaved; prints the median of the per-round ratios ours / peer.
# Usage: bench/compare/compare_spread_fill.sh [build] [rounds] [bucket|linear|circular]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}
only=${3:-}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_spread_fill
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_spread_fill" "$rounds" $only
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
