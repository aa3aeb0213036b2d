# Sourced by the in-process comparison scripts: installs the peers'
# development packages through apt when they are missing (for the
# comparison only; the build never needs them) and builds one comparison
# target.  Usage: build_peer_target BUILD_DIR BUILD_TYPE TARGET
build_peer_target() {
  local build=$1 type=$2 target=$3
  if ! pkg-config --exists vips pixman-1 MagickWand 2>/dev/null; then
    local sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends \
      libvips-dev libpixman-1-dev libmagickwand-dev pkg-config
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DLW_BENCH=ON -DLW_COMPARE=ON >/dev/null
  cmake --build "$build" -j4 --target "$target" >/dev/null
}
