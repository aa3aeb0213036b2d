#!/bin/sh
# An example given a work folder whose parent does not exist stops at once
# with a message naming the folder, and leaves nothing behind.
# Usage: missing_work_folder_test.sh <example program>
set -u
program=$1
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
"$program" "$top/absent/deeper" >"$top/out" 2>"$top/err"
rc=$?
cat "$top/err"
[ "$rc" -ne 0 ] || { echo "the run reported success" >&2; exit 1; }
grep -q "^cannot make the work folder $top/absent/deeper/" "$top/err" || { echo "no message naming the folder" >&2; exit 1; }
[ ! -e "$top/absent" ] || { echo "a folder was left behind" >&2; exit 1; }
