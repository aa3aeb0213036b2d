#!/usr/bin/env bash
# Times the bucket fill of a uniform 8192 x 6144 picture against libvips
# vips_draw_flood (and memset as the floor), and the linear and circular
# gradient fills against pixman's linear and radial gradients, both sides
# in one process through their C APIs (spread_fill_peers.cpp), rounds
# interleaved; prints the median of the per-round ratios ours / peer.
# Usage: bench/compare/compare_spread_fill.sh [build] [rounds] [bucket|linear|circular|bucket-alone]
# (bucket-alone: our clicks only, each timed, to run under a profiler).
# The peer runs on one thread, so the headline ratio runs ours on one thread
# too (LW_THREADS=1).  With LW_COMPARE_ALL_THREADS=1 a second run follows with
# ours on every CPU this process may use, each line marked: that ratio pits
# our threads against a single-threaded peer and is not a like-with-like one.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}
only=${3:-}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_spread_fill
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "like with like: ours on one thread (LW_THREADS=1), the peer single-threaded"
LW_THREADS=1 "$build/bench/compare_spread_fill" "$rounds" $only
if [ "${LW_COMPARE_ALL_THREADS:-0}" = 1 ]; then
  cpus=$(nproc)
  echo "ours on $cpus threads against the single-threaded peer (NOT like with like; not the headline figure):"
  LW_THREADS=$cpus "$build/bench/compare_spread_fill" "$rounds" $only | sed "s/^/  [ours $cpus threads, peer 1] /"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
