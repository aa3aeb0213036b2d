#!/usr/bin/env bash
# Times laying out and filling a 300-dpi A4 page of 3000 characters at
# 10 pt against cairo's FreeType back end on an A8 surface, both in one
# process (text_cairo.cpp), and prints the median over interleaved rounds
# of our time over cairo's (above 1 means slower).  cairo is installed for
# the comparison only; the library never uses it.
# Usage: bench/compare/compare_text.sh [build] [rounds]
# cairo runs on one thread and some lines are the calling thread's processor
# time, so ours runs on one thread (LW_THREADS=1): work handed to other
# threads would not be counted.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-9}

if ! pkg-config --exists cairo; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends libcairo2-dev
fi
cmake -S . -B "$build" -DLW_COMPARE_TEXT=ON >/dev/null
cmake --build "$build" --target compare_text_cairo -j3 >/dev/null
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "like with like: ours on one thread (LW_THREADS=1), cairo single-threaded"
LW_THREADS=1 "$build/bench/compare_text_cairo" "$rounds"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
