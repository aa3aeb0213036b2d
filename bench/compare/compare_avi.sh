#!/usr/bin/env bash
# Times writing 300 frames of 1920 x 1080 as full frames and as Motion JPEG
# through our AVI writer against ffmpeg's AVI muxer and encoders, in one
# process (avi_ffmpeg.cpp says how).  ffmpeg's development packages are
# installed through apt for the comparison only.  The movies go to the
# folder given (default the temporary folder); the full case writes 2.5 GB
# a side a round.
# Usage: bench/compare/compare_avi.sh [build-dir] [rounds] [folder/] [full|mjpeg|both] [ffmpeg quantiser]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-3}
folder=${3:-${TMPDIR:-/tmp}/}

if ! pkg-config --exists libavformat libavcodec libswscale libavutil 2>/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
fi
. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_avi_ffmpeg
echo "machine: $(nproc) cores; $(uptime)"
"$build/bench/compare_avi_ffmpeg" "$rounds" "$folder" "${4:-both}" "${5:-2}"
