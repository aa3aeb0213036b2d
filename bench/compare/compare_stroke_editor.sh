#!/usr/bin/env bash
# Times a brush stroke drawn through the editor's own events (a press,
# 9,095 drags and a release with the paint tool, a soft 117 x 117 tip on a
# 4000 x 3000 RGBA picture) and the replay of its recorded operation,
# against pixman compositing the same dabs as A8 masks OVER a solid colour,
# both sides in one process (stroke_editor_pixman.cpp), rounds interleaved;
# prints the medians of the per-round ratios ours / pixman.
# Usage: bench/compare/compare_stroke_editor.sh [build] [rounds]
# The peer runs on one thread, so the headline ratio runs ours on one thread
# too (LW_THREADS=1).  With LW_COMPARE_ALL_THREADS=1 a second run follows with
# ours on every CPU this process may use, each line marked: that ratio pits
# our threads against a single-threaded peer and is not a like-with-like one.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_stroke_editor
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "like with like: ours on one thread (LW_THREADS=1), the peer single-threaded"
LW_THREADS=1 "$build/bench/compare_stroke_editor" "$rounds"
if [ "${LW_COMPARE_ALL_THREADS:-0}" = 1 ]; then
  cpus=$(nproc)
  echo "ours on $cpus threads against the single-threaded peer (NOT like with like; not the headline figure):"
  LW_THREADS=$cpus "$build/bench/compare_stroke_editor" "$rounds" | sed "s/^/  [ours $cpus threads, peer 1] /"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
