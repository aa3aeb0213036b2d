#!/bin/sh
# Converts 50 images (the samples under many names, a damaged file among
# them and two inputs that share an output name) with -j 4 and with -j 1:
# the output files, the progress lines and the failures must be the same.
# Usage (from the checkout's top): batch_jobs_test.sh <lensworks-batch>
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
i=0
while [ $i -lt 16 ]; do
  for name in harbour.tga meadow.bmp pebble.sct; do
    cp "examples/samples/$name" "$work/in/$(printf %02d $i)_$name"
  done
  i=$((i + 1))
done
printf 'BM broken' >"$work/in/00_broken.bmp"
# Same output name (twin.png) from two inputs: the first is converted, the
# second finds its output there, whichever order the workers finish in.
cp examples/samples/meadow.bmp "$work/in/twin.bmp"
cp examples/samples/harbour.tga "$work/in/twin.tga"
[ "$(ls "$work/in" | wc -l)" -eq 51 ] || { echo "expected 51 inputs" >&2; exit 1; }
for jobs in 1 4; do
  status=0
  "$program" -j $jobs --op-list examples/samples/brighten.opl --out "$work/out$jobs" "$work/in" \
    >"$work/lines$jobs" 2>"$work/errors$jobs" || status=$?
  [ $status -eq 1 ] || { echo "-j $jobs: exit status $status, not 1" >&2; cat "$work/errors$jobs" >&2; exit 1; }
  sed -i "s|$work/out$jobs|OUT|g" "$work/lines$jobs" "$work/errors$jobs"
done
diff -r "$work/out1" "$work/out4"
diff "$work/lines1" "$work/lines4"
diff "$work/errors1" "$work/errors4"
grep -q '^51 images: 49 converted, 2 failed$' "$work/lines4"
[ "$(ls "$work/out4" | wc -l)" -eq 49 ]
