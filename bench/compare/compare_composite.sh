#!/usr/bin/env bash
# Times the tile compositing of bench_composite against pixman doing the
# same work, and prints our time over pixman's for each operation (above 1
# means slower).  pixman is installed here for the comparison only; the
# build never uses it.  Usage: bench/compare/compare_composite.sh [build]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}

if ! pkg-config --exists pixman-1; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends libpixman-1-dev
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/pixman_composite" bench/compare/pixman_composite.c $(pkg-config --cflags --libs pixman-1)

cmake --build "$build" --target bench_composite >/dev/null
"$build/bench/bench_composite" --benchmark_format=json --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true >"$work/ours.json"
"$work/pixman_composite" >"$work/pixman.txt"

python3 - "$work/ours.json" "$work/pixman.txt" <<'PY'
import json, sys
ours = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        unit = {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        ours[b["run_name"]] = b["real_time"] * unit
theirs = dict((l.split()[0], float(l.split()[1])) for l in open(sys.argv[2]))
names = {"BM_Over": "over", "BM_OverWithOpacity": "over_with_opacity", "BM_MaskIn": "mask_in"}
print(f"{'operation':<20}{'ours ns/tile':>14}{'pixman ns/tile':>16}{'ratio':>8}")
for ours_name, their_name in names.items():
    o, t = ours[ours_name], theirs[their_name]
    print(f"{their_name:<20}{o:>14.0f}{t:>16.0f}{o / t:>8.2f}")
PY
