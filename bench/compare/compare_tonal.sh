#!/usr/bin/env bash
# Times contrast, negative, greyscale, threshold, posterise, end points,
# contrast map and tone cast of an opaque
# 4000^2 RGBA image against libvips (vips_maplut with our table,
# vips_invert, vips_recomb, vips_moreeq_const; default threads and one)
# and OpenCV (LUT, bitwise_not, transform, threshold), all in one process
# (tonal_peers.cpp says how), rounds interleaved, and prints the median of
# the per-round ratios ours / peer.  libvips and OpenCV's core and imgproc
# development files are installed here for the comparison only; the build
# never needs them.  Usage: bench/compare/compare_tonal.sh [build] [rounds]
# [name prefix ...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-9}

if ! pkg-config --exists vips 2>/dev/null || [ ! -e /usr/include/opencv4/opencv2/imgproc.hpp ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
    libvips-dev libopencv-core-dev libopencv-imgproc-dev pkg-config
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON -DLW_COMPARE_TONAL=ON >/dev/null
cmake --build "$build" -j3 --target compare_tonal >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Every side's default threads are the CPUs this process may use: our
# default and libvips's ignore the CPU affinity, OpenCV follows it.
threads=$(nproc)
export LW_THREADS=$threads VIPS_CONCURRENCY=$threads
echo "default threads on every side: $threads (nproc)"
"$build/bench/compare_tonal" "$rounds" "${@:3}"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
