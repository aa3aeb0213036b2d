#!/bin/sh
# Runs the batch command of the README's quick start, as written there,
# with the program given and its output folder inside a fresh temporary
# folder, and checks that every sample image was converted.
# Usage (from the checkout's top): readme_batch_command.sh <lensworks-batch>
set -eu
program=$1
line=$(grep -m1 '^    build/examples/lensworks-batch ' README.md | sed 's/^ *//; s/ *#.*$//')
[ -n "$line" ] || { echo "README.md has no lensworks-batch command" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program and the output folder are the only words replaced.
command=$(printf '%s\n' "$line" | sed "s|^build/examples/lensworks-batch|$program|; s|--out converted|--out $work/converted|")
case "$command" in *"$work/converted"*) ;; *) echo "the README's command has no --out converted" >&2; exit 1 ;; esac
sh -c "$command" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
cat "$work/log"
for name in harbour meadow pebble; do
  [ -s "$work/converted/$name.tga" ] || { echo "missing $name.tga" >&2; exit 1; }
done
grep -q '^3 images: 3 converted, 0 failed$' "$work/log"
