#!/usr/bin/env bash
# Times a durable commit of 1,000 and 10,000 entities of 4 KiB in one
# transaction (storage_commit) against write + fsync of the same bytes and
# SQLite inserting the same blobs in one transaction (rollback journal,
# synchronous=FULL), all in one process through their C APIs.  SQLite's
# development files are installed here for the comparison only; the build
# never needs them.  Usage: bench/compare/compare_storage.sh [build] [folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
folder=${2:-${TMPDIR:-/tmp}}

if [ ! -f /usr/include/sqlite3.h ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends libsqlite3-dev
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_BENCH=ON >/dev/null
cmake --build "$build" --target storage_commit >/dev/null
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/storage_commit" 1000 15 "$folder"
"$build/bench/storage_commit" 10000 7 "$folder"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
