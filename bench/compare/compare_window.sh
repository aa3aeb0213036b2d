#!/usr/bin/env bash
# Times the window filters (3 x 3 sharpen, Gaussian blur of radius 1, 10
# and 50, average of 3, 5, 15 and 31) on an opaque 4000^2 RGBA image against
# libvips (vips_conv, vips_gaussblur, vips_convsep) and OpenCV (filter2D,
# GaussianBlur, boxFilter), all in one process (window_peers.cpp says
# how), rounds interleaved, at default threads and at one thread, and
# prints the median of the per-round ratios ours / peer.  libvips and
# OpenCV's image-processing development files are installed here for the
# comparison only; the build never needs them.
# Usage: bench/compare/compare_window.sh [build] [rounds] [side] [operation name prefix] [memory|file]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}
side=${3:-4000}

if ! pkg-config --exists vips 2>/dev/null || [ ! -e /usr/include/opencv4/opencv2/imgproc.hpp ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
    libvips-dev libopencv-imgproc-dev pkg-config
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON -DLW_COMPARE_WINDOW=ON >/dev/null
cmake --build "$build" -j3 --target compare_window >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Every side's default threads are the CPUs this process may use: our
# default and libvips's ignore the CPU affinity, OpenCV follows it.
threads=$(nproc)
export LW_THREADS=$threads VIPS_CONCURRENCY=$threads
echo "default threads on every side: $threads (nproc)"
"$build/bench/compare_window" "$rounds" "$side" "${4:-}" "${5:-memory}"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
