#!/usr/bin/env bash
# Times the outline set algebra (union, difference, intersection of
# 10k-vertex polygons, offset of a 5k-vertex loop) against Boost.Geometry in
# one process (setcal_boost.cpp), then against GEOS (setcal_geos.cpp: 1k and
# 10k vertices, mitred offsets by 1 and 2, and an offset whose raw outline
# crosses itself many times); interleaved rounds, median of per-round
# ratios.  Boost and GEOS are installed here for the comparison only (the
# tests use them as references too).  Usage: bench/compare/compare_setcal.sh [build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-5}

if [ ! -f /usr/include/boost/geometry.hpp ] || [ ! -f /usr/include/geos_c.h ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends libboost-dev libgeos-dev
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The library folders up to the set algebra, whole (classes register
# themselves from their own files).
folders=(platform resources foundation kernels pixels geometry masks shapesets)
libs=()
for f in "${folders[@]}"; do
  cmake --build "$build" --target "lw_$f" >/dev/null
  libs+=("$build/liblw_$f.a")
done
c++ -std=c++20 -O2 -ffp-contract=off -I. -o "$work/setcal_boost" bench/compare/setcal_boost.cpp \
  -Wl,--whole-archive "${libs[@]}" -Wl,--no-whole-archive -lfreetype -lfontconfig -ljpeg -lpng -lz -lpthread
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
c++ -std=c++20 -O2 -ffp-contract=off -I. -o "$work/setcal_geos" bench/compare/setcal_geos.cpp \
  -Wl,--whole-archive "${libs[@]}" -Wl,--no-whole-archive -lgeos_c -lfreetype -lfontconfig -ljpeg -lpng -lz -lpthread
"$work/setcal_boost" "$rounds"
"$work/setcal_geos" "$rounds"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
