#!/usr/bin/env bash
# Runs one golden case: NAME.ra on standard input must give NAME.out on
# standard output byte for byte, and the exit status in NAME.status (0 when
# there is none).
# Usage: golden.sh RELSQL CASES_DIR/NAME.ra
set -uo pipefail
relsql=$1 case=${2%.ra}
expected_status=0
[[ -f $case.status ]] && expected_status=$(<"$case.status")
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$relsql" <"$case.ra" >"$actual"
status=$?
if ! cmp -s "$case.out" "$actual"; then
  echo "output differs from $case.out (- expected, + actual):"
  diff -u "$case.out" "$actual" | cat -A | head -200
  exit 1
fi
if [[ $status != "$expected_status" ]]; then
  echo "exit status $status, expected $expected_status"
  exit 1
fi
