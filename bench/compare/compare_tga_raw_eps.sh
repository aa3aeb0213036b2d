#!/usr/bin/env bash
# Times Targa and raw decoding and encoding and EPS writing of a 4000 x 3000
# picture against ImageMagick's MagickWand, in one process
# (formats_tga_raw_eps.cpp says how).  The peers' development packages are
# installed through apt for the comparison only.
# Usage: bench/compare/compare_tga_raw_eps.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_tga_raw_eps
echo "machine: $(nproc) cores; $(uptime)"
"$build/bench/compare_tga_raw_eps" "$rounds"
