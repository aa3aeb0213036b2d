#!/usr/bin/env bash
# Times a textured colour fill of an 8192 x 6144 RGBA image (the colour
# weakened by a repeating 256 x 256 texture) against pixman compositing the
# same solid through the texture as a repeating A8 mask, both sides in one
# process through their C APIs (texture_pixman.cpp), rounds interleaved,
# and prints the median of the per-round ratios ours / pixman (above 1: we
# are slower).  Usage: bench/compare/compare_texture.sh [build] [rounds]
# The peer runs on one thread, so the headline ratio runs ours on one thread
# too (LW_THREADS=1).  With LW_COMPARE_ALL_THREADS=1 a second run follows with
# ours on every CPU this process may use, each line marked: that ratio pits
# our threads against a single-threaded peer and is not a like-with-like one.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_texture_pixman
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "like with like: ours on one thread (LW_THREADS=1), the peer single-threaded"
LW_THREADS=1 "$build/bench/compare_texture_pixman" "$rounds"
if [ "${LW_COMPARE_ALL_THREADS:-0}" = 1 ]; then
  cpus=$(nproc)
  echo "ours on $cpus threads against the single-threaded peer (NOT like with like; not the headline figure):"
  LW_THREADS=$cpus "$build/bench/compare_texture_pixman" "$rounds" | sed "s/^/  [ours $cpus threads, peer 1] /"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
