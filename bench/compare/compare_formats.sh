#!/usr/bin/env bash
# Times JPEG and BMP decoding and encoding of a 4000 x 3000 picture against
# libjpeg-turbo (called directly) and ImageMagick's MagickWand, in one
# process (formats_codecs.cpp says how).  The peers' development packages
# are installed through apt for the comparison only.
# Usage: bench/compare/compare_formats.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_formats
echo "machine: $(nproc) cores; $(uptime)"
"$build/bench/compare_formats" "$rounds"
