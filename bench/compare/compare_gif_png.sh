#!/usr/bin/env bash
# Times GIF and PNG decoding and encoding of a 4000 x 3000 picture and the
# colour quantiser against giflib, libpng and libimagequant, in one process
# (formats_gif_png.cpp says how).  The peers' development packages are
# installed through apt for the comparison only.
# Usage: bench/compare/compare_gif_png.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}

if ! pkg-config --exists libgif imagequant 2>/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends libgif-dev libimagequant-dev
fi
. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_gif_png
echo "machine: $(nproc) cores; $(uptime)"
"$build/bench/compare_gif_png" "$rounds"
