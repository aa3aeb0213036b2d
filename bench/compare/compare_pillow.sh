#!/usr/bin/env bash
# Times JPEG decoding and encoding, GIF decoding, uncompressed TIFF encoding
# and LZW TIFF decoding of a 3000 x 2000 photograph-like picture against
# Pillow, in one process (formats_pillow.cpp says how), ours on one thread
# as Pillow; --all-threads adds a labelled line per job with ours on the
# default threads.  Pillow and the Python headers are installed through apt
# for the comparison only.
# Usage: bench/compare/compare_pillow.sh [build-dir] [rounds] [job prefix] [--all-threads]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-7}
only=${3:-}

# The Python checked here is the one CMake embeds: the first python3 on PATH
# may be another one without Pillow.
py=/usr/bin/python3
if ! "$py" -c 'import PIL' 2>/dev/null || [ ! -e "$("$py" -c 'import sysconfig; print(sysconfig.get_paths()["include"])')/Python.h" ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends python3-pil python3-dev
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON -DLW_COMPARE_PILLOW=ON -DPython3_EXECUTABLE="$py" >/dev/null
cmake --build "$build" -j3 --target compare_pillow >/dev/null
echo "machine: $(nproc) cores; $(uptime)"
"$build/bench/compare_pillow" "$rounds" ${only:+"$only"} "${@:4}"
echo "after: $(uptime)"
