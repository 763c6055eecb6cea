#!/usr/bin/env bash
# Runs one golden case of --run: relsql --run=SOURCE --format=FORMAT INPUT,
# from INPUT's folder, must write EXPECTED.FORMAT.out on standard output and
# EXPECTED.err on standard error (nothing when there is none), and exit
# with the status in EXPECTED.status (0 when there is none).
# Usage: run_golden.sh RELSQL SOURCE INPUT FORMAT EXPECTED
set -uo pipefail
relsql=$1 source=$(readlink -f "$2") input=$3 format=$4 expected=$(readlink -f "$5")
expected_status=0
[[ -f $expected.status ]] && expected_status=$(<"$expected.status")
expected_err=/dev/null
[[ -f $expected.err ]] && expected_err=$expected.err
actual=$(mktemp) actual_err=$(mktemp)
trap 'rm -f "$actual" "$actual_err"' EXIT
(cd "$(dirname "$input")" && "$relsql" --run="$source" --format="$format" "$(basename "$input")") \
  >"$actual" 2>"$actual_err" </dev/null
status=$?
failed=0
if ! cmp -s "$expected.$format.out" "$actual"; then
  echo "output differs from $expected.$format.out (- expected, + actual):"
  diff -u "$expected.$format.out" "$actual" | cat -A | head -100
  failed=1
fi
if ! cmp -s "$expected_err" "$actual_err"; then
  echo "standard error differs from $expected_err (- expected, + actual):"
  diff -u "$expected_err" "$actual_err" | cat -A | head -50
  failed=1
fi
if [[ $status != "$expected_status" ]]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
exit $failed
