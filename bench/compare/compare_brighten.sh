#!/usr/bin/env bash
# Times brightening an opaque 4000^2 RGBA image by 20 % against libvips
# (vips_linear, default threads and one) and OpenCV (cv::add, saturating),
# all in one process (brighten_peers.cpp says how), rounds interleaved, and
# prints the median of the per-round ratios ours / peer.  libvips and
# OpenCV's core development files are installed here for the comparison
# only; the build never needs them.  Usage: bench/compare/compare_brighten.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-9}

if ! pkg-config --exists vips 2>/dev/null || [ ! -e /usr/include/opencv4/opencv2/core.hpp ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
    libvips-dev libopencv-core-dev pkg-config
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON -DLW_COMPARE_BRIGHTEN=ON >/dev/null
cmake --build "$build" -j4 --target compare_brighten >/dev/null
# Every side's "default" threads are the CPUs this process may use: our
# default and libvips's ignore the CPU affinity, OpenCV follows it.
threads=$(nproc)
echo "threads on every side for the default lines: $threads (nproc)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
LW_THREADS=$threads VIPS_CONCURRENCY=$threads "$build/bench/compare_brighten" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
