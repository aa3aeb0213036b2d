#!/usr/bin/env bash
# Times TIFF (raw, LZW with differencing) and Photoshop decoding and
# encoding of a 4000 x 3000 picture against libtiff (called directly) and
# ImageMagick's MagickWand, in one process (formats_tiff_psd.cpp says how).
# The peers' development packages are installed through apt for the
# comparison only.
# Usage: bench/compare/compare_tiff_psd.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}

if ! pkg-config --exists libtiff-4 MagickWand 2>/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
    libtiff-dev libmagickwand-dev pkg-config
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON -DLW_COMPARE_TIFF=ON >/dev/null
cmake --build "$build" -j3 --target compare_tiff_psd >/dev/null
echo "machine: $(nproc) cores; $(uptime)"
"$build/bench/compare_tiff_psd" "$rounds"
