#!/usr/bin/env bash
# Times a 200-plop soft size-54 clone stroke on an 8192 x 6144 RGBA picture
# (the picture's own pixels 100 columns left and 1500 rows up) against
# pixman compositing the same source through the same A8 masks at the same
# places (OVER), both sides in one process through their C APIs
# (clone_pixman.cpp), rounds interleaved, and prints the median of the
# per-round ratios ours / pixman (above 1: we are slower).
# Usage: bench/compare/compare_clone.sh [build] [rounds]
# The peer runs on one thread, so the headline ratio runs ours on one thread
# too (LW_THREADS=1).  With LW_COMPARE_ALL_THREADS=1 a second run follows with
# ours on every CPU this process may use, each line marked: that ratio pits
# our threads against a single-threaded peer and is not a like-with-like one.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_clone_pixman
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "like with like: ours on one thread (LW_THREADS=1), the peer single-threaded"
LW_THREADS=1 "$build/bench/compare_clone_pixman" "$rounds"
if [ "${LW_COMPARE_ALL_THREADS:-0}" = 1 ]; then
  cpus=$(nproc)
  echo "ours on $cpus threads against the single-threaded peer (NOT like with like; not the headline figure):"
  LW_THREADS=$cpus "$build/bench/compare_clone_pixman" "$rounds" | sed "s/^/  [ours $cpus threads, peer 1] /"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
