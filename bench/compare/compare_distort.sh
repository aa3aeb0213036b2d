#!/usr/bin/env bash
# Times rotate 30 degrees, a perspective, a swirl and a wave on an opaque
# 4000 x 3000 RGBA image against ImageMagick's MagickWand, in one process
# (distort_peers.cpp says which routines and samplers face each other),
# rounds interleaved, at default threads and at one thread, and prints the
# median of the per-round ratios ours / MagickWand.  MagickWand's
# development files are installed here for the comparison only; the build
# never needs them.
# Usage: bench/compare/compare_distort.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}

if ! pkg-config --exists MagickWand 2>/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
    libmagickwand-dev pkg-config
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON -DLW_COMPARE_DISTORT=ON >/dev/null
cmake --build "$build" -j3 --target compare_distort >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/compare_distort" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
