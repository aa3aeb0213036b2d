#!/bin/sh
# Arguments the batch refuses before it tries any image: each case is the
# arguments after --out, the exit status and the start of the message.
# Nothing may be converted in these runs.
# Usage (from the checkout's top): batch_refusals_test.sh <lensworks-batch>
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/closed"
printf 'x' >"$work/closed/list.opl"
chmod 000 "$work/closed/list.opl"
failed=0
check() {
  expected_status=$1
  expected_message=$2
  shift 2
  status=0
  "$program" --out "$work/out" "$@" >"$work/lines" 2>"$work/errors" || status=$?
  if [ "$status" -ne "$expected_status" ] || ! grep -q "^lensworks-batch: error: $expected_message" "$work/errors"; then
    echo "case '$*': status $status, messages:" >&2
    cat "$work/errors" >&2
    failed=1
  fi
  if [ -s "$work/lines" ]; then
    echo "case '$*': images were tried:" >&2
    cat "$work/lines" >&2
    failed=1
  fi
}
check 2 'no writer for the format "zzz"' --format zzz examples/samples
check 2 "cannot read the operation list $work/absent.opl: No such file or directory" \
  --op-list "$work/absent.opl" examples/samples
check 2 "cannot read the operation list $work/absent.opl: No such file or directory" \
  "$work/absent.opl" examples/samples/harbour.tga
# Root reads any file, so the closed list is only refused for other users.
if [ "$(id -u)" -ne 0 ]; then
  check 2 "cannot read the operation list $work/closed/list.opl: Permission denied" \
    --op-list "$work/closed/list.opl" examples/samples
fi
chmod 644 "$work/closed/list.opl"
exit $failed
