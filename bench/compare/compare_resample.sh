#!/usr/bin/env bash
# Times resizing (50 % and 200 %), rotating (30 degrees) and flipping a
# 4000 x 3000 RGBA image with this engine (bench_resample), libvips (one
# thread, VIPS_CONCURRENCY=1, and its default) and ImageMagick, each peer
# operation in a process of its own under /usr/bin/time -v, and prints the
# wall time and peak memory of each peer over ours (above 1: we are faster
# or smaller).
#
# Ours is measured two ways, one line each:
# - "store simple" / "store fast" / "store raster": the image loaded into
#   a store of that kind, the store's scaleBy, rotate or flip into a new
#   store, the result read back out band by band (BM_Store<op>/<kind>);
# - "kernels": the resampling kernels alone on whole in-memory planes
#   (BM_<op>), the floor of the store path.
# "op s" is the benchmark's median of the operation (and read-back) in a
# running process.  For the store lines, "run s" and "MiB" are the best wall
# time and the peak memory of a process that does what each peer process
# does: start, read the raw input from the memory file system into a store,
# run the operation once, write the result back there; the time ratios use
# that run.  The kernels have no such run: their ratios use "op s" and
# their memory is a process doing the operation once on made-up pixels.
# The peers read and write their own uncompressed formats on the memory
# file system; the time of a plain copy in those formats is printed first
# for scale, and the load average of the machine before and after, since
# every time depends on it.
# libvips-tools and imagemagick are installed here for the comparison only;
# the build never uses them.  Usage: bench/compare/compare_resample.sh [build]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}

need=()
command -v vips >/dev/null || need+=(libvips-tools)
[ -x /usr/bin/convert-im6.q16 ] || command -v magick >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${need[@]}" time
fi
# The real ImageMagick, not a wrapper that may stand in front of it.
im=/usr/bin/convert-im6.q16
[ -x "$im" ] || im=$(command -v magick)

base=/dev/shm
[ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/resample.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The input: 4000 x 3000 random RGBA, in each peer's own format.
python3 -c "
import os, sys
sys.stdout.buffer.write(os.urandom(4000 * 3000 * 4))" >"$work/in.raw"
vips rawload "$work/in.raw" "$work/in.v" 4000 3000 4
"$im" -size 4000x3000 -depth 8 "rgba:$work/in.raw" "$work/in.mpc"

cmake --build "$build" --target bench_resample >/dev/null

# measure NAME COMMAND...: prints "seconds peak_kib" of one run.
measure() {
  local out="$work/time.txt"
  /usr/bin/time -v -o "$out" "$@" >/dev/null 2>&1
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$out")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$out")
  echo "$wall $rss"
}

# Best of three wall times, and the peak memory of the last run.
best() {
  local best_t="" rss=""
  for _ in 1 2 3; do
    read -r t r < <(measure "$@")
    rss=$r
    if [ -z "$best_t" ] || awk "BEGIN {exit !($t < $best_t)}"; then best_t=$t; fi
  done
  echo "$best_t $rss"
}

# ours BENCHMARK [files [TUNABLES]]: prints "median_seconds run_seconds
# peak_kib" of one of our benchmarks: the median of the operation in a
# running process, and the best wall time and the peak memory of a process
# doing it once; with "files" that process reads the peers' input and
# writes its result as they do (otherwise the run time is "-").  TUNABLES
# is handed to the C library (GLIBC_TUNABLES) of every run.
ours() {
  local name=$1 files=${2:-} tunables=${3:-}
  local t run rss
  t=$(env GLIBC_TUNABLES="$tunables" "$build/bench/bench_resample" --benchmark_filter="^$name\$" --benchmark_repetitions=3 \
       --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
      awk -F, '/_median/ {print $3 / 1000}')
  if [ -n "$files" ]; then
    read -r run rss < <(best env GLIBC_TUNABLES="$tunables" RESAMPLE_INPUT="$work/in.raw" \
      RESAMPLE_OUTPUT="$work/out.raw" "$build/bench/bench_resample" --benchmark_filter="^$name\$" --benchmark_min_time=0)
  else
    run=-
    read -r _ rss < <(measure "$build/bench/bench_resample" --benchmark_filter="^$name\$" --benchmark_min_time=0)
  fi
  echo "$t $run $rss"
}

declare -A vips_cmd=(
  [resize50]="resize $work/in.v $work/out.v 0.5 --kernel linear"
  [resize200]="resize $work/in.v $work/out.v 2 --kernel linear"
  [rotate30]="rotate $work/in.v $work/out.v 30"
  [flip]="flip $work/in.v $work/out.v vertical"
)
declare -A im_args=(
  [resize50]="-filter Box -resize 50%"
  [resize200]="-filter Triangle -resize 200%"
  [rotate30]="-background none -rotate 30"
  [flip]="-flip"
)
declare -A bench_name=([resize50]=Resize50 [resize200]=Resize200 [rotate30]=Rotate30 [flip]=Flip)
# Our variants: the label, the benchmark name for an operation, whether a
# run reads and writes files, and the C library's tunables.  "simple THP"
# is the simple raster with the heap on transparent huge pages, which shows
# what first touching fresh pages costs every store.
variants=("store simple:BM_Store%s/simple:files:" "store fast:BM_Store%s/fast:files:"
  "store raster:BM_Store%s/raster:files:" "simple THP:BM_Store%s/simple:files:glibc.malloc.hugetlb=1"
  "kernels:BM_%s::")

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r vcopy _ < <(best env VIPS_CONCURRENCY=1 vips copy "$work/in.v" "$work/out.v")
read -r imcopy _ < <(best "$im" "$work/in.mpc" "$work/out.mpc")
echo "plain copy: vips ${vcopy}s, ImageMagick ${imcopy}s"
printf '%-10s %-13s %8s %8s %8s | %13s %13s %13s | %13s %13s %13s\n' operation ours "op s" "run s" "MiB" \
  "vips1 t-ratio" "vips t-ratio" "IM t-ratio" "vips1 m-ratio" "vips m-ratio" "IM m-ratio"
for op in resize50 resize200 rotate30 flip; do
  # shellcheck disable=SC2086
  read -r v1t v1m < <(best env VIPS_CONCURRENCY=1 vips ${vips_cmd[$op]})
  # shellcheck disable=SC2086
  read -r vt vm < <(best vips ${vips_cmd[$op]})
  # shellcheck disable=SC2086
  read -r it imm < <(best "$im" "$work/in.mpc" ${im_args[$op]} "$work/out.mpc")
  for variant in "${variants[@]}"; do
    IFS=: read -r label pattern files tunables <<<"$variant"
    # shellcheck disable=SC2059
    name=$(printf "$pattern" "${bench_name[$op]}")
    read -r ot orun om < <(ours "$name" "$files" "$tunables")
    # Time ratios against the whole run where there is one.
    awk -v op="$op" -v label="$label" -v ot="$ot" -v orun="$orun" -v om="$om" -v v1t="$v1t" -v v1m="$v1m" \
        -v vt="$vt" -v vm="$vm" -v it="$it" -v imm="$imm" 'BEGIN {
      t = orun == "-" ? ot : orun
      printf "%-10s %-13s %8.3f %8s %8.1f | %13.2f %13.2f %13.2f | %13.2f %13.2f %13.2f\n", op, label, ot, orun,
        om / 1024, v1t / t, vt / t, it / t, v1m / om, vm / om, imm / om }'
  done
  awk -v v1t="$v1t" -v v1m="$v1m" -v vt="$vt" -v vm="$vm" -v it="$it" -v imm="$imm" 'BEGIN {
    printf "%-10s %-13s %8s %8s %8s | %12.3fs %12.3fs %12.3fs | %9.1f MiB %9.1f MiB %9.1f MiB\n", "", "(peers)", "",
      "", "", v1t, vt, it, v1m / 1024, vm / 1024, imm / 1024 }'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
