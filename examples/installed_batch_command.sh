#!/bin/sh
# Installs lensworks-batch alone into a fresh prefix, checks that it is in
# <prefix>/bin and lists its arguments and formats, and runs the README's
# batch command with it from there.
# Usage (from the checkout's top): installed_batch_command.sh <build folder>
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component lensworks-batch >/dev/null
program=$prefix/bin/lensworks-batch
[ -x "$program" ] || { echo "no $program after the install" >&2; exit 1; }
"$program" --help >"$prefix/help"
for word in --out --format --op-list --raw --jobs --sync png jpg tsy; do
  grep -q -- "$word" "$prefix/help" || { echo "--help does not name $word" >&2; exit 1; }
done
sh examples/readme_batch_command.sh "$program"
