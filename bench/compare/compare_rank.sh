#!/usr/bin/env bash
# Times the median (3, 5, 15, 31), maximum and minimum (3, 15, 31) and the
# motion blur (11, 50) on an opaque 4000^2 RGBA image against libvips
# (vips_median, vips_rank, vips_conv with our motion kernel) and OpenCV
# (medianBlur, dilate/erode with a square element, filter2D), all in one
# process (rank_peers.cpp says how), rounds interleaved, at default threads
# and at one thread, and prints the median of the per-round ratios ours /
# peer.  libvips and OpenCV's image-processing development files are
# installed here for the comparison only; the build never needs them.
# Usage: bench/compare/compare_rank.sh [build] [rounds] [name prefix]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}

if ! pkg-config --exists vips 2>/dev/null || [ ! -e /usr/include/opencv4/opencv2/imgproc.hpp ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
    libvips-dev libopencv-imgproc-dev pkg-config
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON -DLW_COMPARE_RANK=ON >/dev/null
cmake --build "$build" -j3 --target compare_rank >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Every side's default threads are the CPUs this process may use: our
# default and libvips's ignore the CPU affinity, OpenCV follows it.
threads=$(nproc)
export LW_THREADS=$threads VIPS_CONCURRENCY=$threads
echo "default threads on every side: $threads (nproc)"
"$build/bench/compare_rank" "$rounds" "${3:-}"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
