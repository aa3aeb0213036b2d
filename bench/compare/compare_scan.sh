#!/usr/bin/env bash
# Times polygon filling into an 8-bit coverage raster against cairo's A8
# fill, both in one process (scan_cairo.cpp), and prints the median over
# interleaved rounds of our time over cairo's (above 1 means slower).
# cairo is installed here for the comparison only; the build never uses it.
# Usage: bench/compare/compare_scan.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-15}

if ! pkg-config --exists cairo; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends libcairo2-dev
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target imaging >/dev/null
c++ -std=c++20 -O2 -ffp-contract=off -I. -o "$work/scan_cairo" bench/compare/scan_cairo.cpp \
  -Wl,--whole-archive "$build/libimaging.a" -Wl,--no-whole-archive \
  $(pkg-config --cflags --libs cairo) -ljpeg -lpng -lz -lpthread
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$work/scan_cairo" "$rounds"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
