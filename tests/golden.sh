#!/usr/bin/env bash
# Runs one golden case: NAME.ra on standard input must give NAME.out on
# standard output byte for byte, and the exit status in NAME.status (0 when
# there is none); with a DIALECT, relsql --dialect=DIALECT must give
# NAME.DIALECT.out. Where there is a NAME.err (NAME.DIALECT.err), standard
# error must be it. Where there is a NAME.options, its words are options
# given before the dialect's (--notation=textbook).
# Usage: golden.sh RELSQL CASES_DIR/NAME.ra [DIALECT]
set -uo pipefail
relsql=$1 case=${2%.ra} dialect=${3:-}
expected_status=0
[[ -f $case.status ]] && expected_status=$(<"$case.status")
expected=$case.out expected_err=$case.err options=()
[[ -f $case.options ]] && read -ra options <"$case.options"
if [[ -n $dialect ]]; then
  expected=$case.$dialect.out expected_err=$case.$dialect.err options+=(--dialect="$dialect")
fi
actual=$(mktemp) actual_err=$(mktemp)
trap 'rm -f "$actual" "$actual_err"' EXIT
"$relsql" "${options[@]}" <"$case.ra" >"$actual" 2>"$actual_err"
status=$?
if ! cmp -s "$expected" "$actual"; then
  echo "output differs from $expected (- expected, + actual):"
  diff -u "$expected" "$actual" | cat -A | head -200
  exit 1
fi
if [[ -f $expected_err ]] && ! cmp -s "$expected_err" "$actual_err"; then
  echo "standard error differs from $expected_err (- expected, + actual):"
  diff -u "$expected_err" "$actual_err" | cat -A | head -100
  exit 1
fi
if [[ $status != "$expected_status" ]]; then
  echo "exit status $status, expected $expected_status"
  exit 1
fi
