#!/usr/bin/env bash
# One-shot resizes against libvips: each run is a process of its own that
# loads a SIZE^2 RGBA image (not timed), resizes it once into a fresh
# buffer of the whole result ("first") and then WARM more times ("warm"),
# and prints its times, the rise of its peak resident set over the first
# round and the hash of the result (compare_peers.cpp, "oneshot").  Sides:
#   store       our scaleBy into a new store, where the result lives as
#               libvips's lives in its memory image, then read back band by
#               band into one band's buffer (times split into resize and
#               read; the checking hash is not timed);
#   storewhole  the same, but the whole result read into a fresh buffer of
#               the caller's: the result is held twice at its end;
#   direct      our scaleIntoBuffer, the result computed in the caller's
#               buffer;
#   vips        vips_resize with the linear kernel, written to a memory
#               image (vips_image_write_to_memory).
# Ours runs at LW_THREADS = 1, 2, 4 and the CPUs this process may use
# (nproc), libvips at VIPS_CONCURRENCY = the same counts: the defaults of
# both ignore the CPU affinity, so no side is left at its default.  The
# processes of a round run one after the other,
# the rounds interleave the sides, and each ratio is the median over the
# rounds of the round's ratio ours / libvips (below 1: we are faster) at
# the same thread count.  Our results must hash the same at every thread count
# and on both of our sides.  The load average is printed before and after.
# Usage: bench/compare/compare_oneshot.sh [build-dir] [rounds] [size] [warm]
# (THREADS="1 8", FACTORS="1.5" or SIDES="store direct" in the environment
# runs only those thread counts, factors or sides of ours).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-compare}
rounds=${2:-5}
size=${3:-4000}
warm=${4:-3}
threads=${THREADS:-$(printf '%s\n' 1 2 4 "$(nproc)" | sort -nu | tr '\n' ' ')}
factors=${FACTORS:-0.5 0.9 1.5}
sides=${SIDES:-store storewhole direct}

. bench/compare/peers_build.sh
build_peer_target "$build" Release compare_peers
program="$build/bench/compare/compare_peers"
[ -x "$program" ] || program="$build/bench/compare_peers"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "machine: $(nproc) cores; before: $(uptime)"
echo "threads on both sides: $threads"
for factor in $factors; do
  for ((r = 0; r < rounds; ++r)); do
    for t in $threads; do
      for side in $sides; do
        LW_THREADS=$t "$program" oneshot "$side" "$factor" "$warm" "$size" >>"$out/$factor.$side.$t"
      done
    done
    for t in $threads; do
      VIPS_CONCURRENCY=$t "$program" oneshot vips "$factor" "$warm" "$size" >>"$out/$factor.vips.$t"
    done
  done
done
echo "after: $(uptime)"

python3 - "$out" "$rounds" "$size" "$threads" "$factors" "$sides" <<'PY'
import os, statistics, sys
out, rounds, size, threads = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].split()
factors, sides = sys.argv[5].split(), sys.argv[6].split()
def rows(name):
    with open(os.path.join(out, name)) as f:
        return [l.split() for l in f if l.strip()]
print("| factor | ours | threads | first s | warm s | first / vips | warm / vips | resize s | read s "
      "| peak rise MiB | vips peak rise MiB | result MiB | hash |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
failed = False
for factor in factors:
    hashes = set()
    for side in sides:
        for t in threads:
            ours = rows(f"{factor}.{side}.{t}")
            vips = rows(f"{factor}.vips.{t}")
            first = statistics.median(float(o[0]) / float(v[0]) for o, v in zip(ours, vips))
            warm = statistics.median(float(o[3]) / float(v[3]) for o, v in zip(ours, vips))
            hashes.update(o[8] for o in ours)
            side_of = lambda col, rs: statistics.median(float(o[col]) for o in rs)
            out_mib = round(size * float(factor)) ** 2 * 4 / 1048576
            print(f"| {factor} | {side} | {t} | {side_of(0, ours):.3f} | {side_of(3, ours):.3f} | {first:.2f} "
                  f"| {warm:.2f} | {side_of(1, ours):.3f} | {side_of(2, ours):.3f} | {side_of(6, ours):.0f} "
                  f"| {side_of(6, vips):.0f} | {out_mib:.0f} | {ours[0][8][:8]} |")
    for v in threads:
        vips = rows(f"{factor}.vips.{v}")
        print(f"| {factor} | vips | {v} | {statistics.median(float(x[0]) for x in vips):.3f} "
              f"| {statistics.median(float(x[3]) for x in vips):.3f} | | | | | | "
              f"{statistics.median(float(x[6]) for x in vips):.0f} | | |")
    if len(hashes) != 1:
        print(f"factor {factor}: our results differ across thread counts or sides: {sorted(hashes)}")
        failed = True
sys.exit(1 if failed else 0)
PY
