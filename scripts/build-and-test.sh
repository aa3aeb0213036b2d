#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, configures, builds and runs
# every test.  Installing needs root or sudo; nothing is installed when all
# the packages are there.
# Usage: scripts/build-and-test.sh [build-folder [cmake options...]]
#   e.g. scripts/build-and-test.sh build-unity -DLW_UNITY=ON
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true

# One package a line, so that additions merge cleanly.
packages=(
  g++
  clang
  lld               # the clang builds link with it where it is installed
  cmake
  ninja-build
  ccache
  pkg-config
  libjpeg-dev
  libpng-dev        # PNG files (formats), and golden images in tests
  zlib1g-dev
  libgtest-dev
  libgmock-dev
  googletest
  libbenchmark-dev
  libgeos-dev       # GEOS: the set algebra's reference in tests and benchmarks only
  libboost-dev      # Boost.Geometry: a reference in tests and benchmarks only
  imagemagick       # tests only: the image formats' reference
  python3-pil       # tests only: the image formats' second reference
  giflib-tools      # tests only: giftext reads our GIF files
  pngcheck          # tests only: checks our PNG files
  poppler-utils     # tests only: pdftoppm renders our printed pages
  libtiff-tools     # tests only: tiffcp and tiffcmp check our TIFF files
  libgif-dev        # benchmarks only: giflib, the GIF codec's peer
  libimagequant-dev # benchmarks only: the colour quantiser's peer
  python3-dev       # benchmarks only: embeds Python to reach Pillow, the codecs' peer
  libfreetype-dev   # glyph outlines of the text shapes
  libfontconfig-dev # font choice for the glyph outlines
  fonts-dejavu-core # tests only: DejaVu Sans, the fixed test font
  ghostscript       # tests only: draws our EPS files, counts the pages we print to PDF
  qt6-base-dev      # the application's widgets (app/)
  dbus              # tests only: the automation tests' own bus
  libglib2.0-bin    # tests only: gdbus calls the automation object
  locales-all       # tests only: a comma-decimal locale for the numeric edits
  ffmpeg            # tests only: ffprobe and ffmpeg read and decode our AVI files
  default-jdk-headless # tests only: jar packs the web page's archive, javac and java check the applet
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${missing[*]} (needs root or sudo)"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Installing packages needs root or sudo: run this as root or install sudo" >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  # A fresh machine often runs its own updates first: wait for the package
  # manager's lock (up to lock_wait seconds) instead of failing at once.
  lock_wait=${LW_APT_LOCK_WAIT:-900}
  echo "Waiting up to ${lock_wait} s for the package manager if it is busy"
  apt_options=(-o "DPkg::Lock::Timeout=${lock_wait}")
  "${sudo_cmd[@]}" apt-get "${apt_options[@]}" update
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
