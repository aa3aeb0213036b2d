#!/usr/bin/env bash
# Times this engine against libvips, pixman and ImageMagick in one process,
# each through its C API (compare_peers.cpp says how).  The peers' headers
# and libraries are installed here through apt for the comparison only; the
# ordinary build never needs them.
# Usage: bench/compare/compare_peers.sh [build-dir] [all|resize|composite] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
what=${2:-all}
rounds=${3:-5}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_peers
echo "machine: $(nproc) cores; $(uptime)"
# Every side's default threads are the CPUs this process may use: our
# default and libvips's ignore the CPU affinity, OpenCV follows it.
threads=$(nproc)
export LW_THREADS=$threads VIPS_CONCURRENCY=$threads
echo "default threads on every side: $threads (nproc)"
"$build/bench/compare_peers" "$what" "$rounds"
