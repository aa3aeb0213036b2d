#!/usr/bin/env bash
# Times a brush stroke drawn through the editor's own events (a press,
# 9,095 drags and a release with the paint tool, a soft 117 x 117 tip on a
# 4000 x 3000 RGBA picture) and the replay of its recorded operation,
# against pixman compositing the same dabs as A8 masks OVER a solid colour,
# both sides in one process (stroke_editor_pixman.cpp), rounds interleaved;
# prints the medians of the per-round ratios ours / pixman.
# Usage: bench/compare/compare_stroke_editor.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_stroke_editor
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_stroke_editor" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
