#!/usr/bin/env bash
# Golden reports of --grade: the answer files of this folder graded against
# reference.ra on the suppliers database, from this folder, in FORMAT, must
# give answers.FORMAT.out on standard output, nothing on standard error, and
# exit status 1 (some answers are not correct).
# Usage: golden.sh RELSQL FORMAT
set -uo pipefail
relsql=$1 format=$2
here=$(dirname "$(readlink -f "$0")")
cd "$here" || exit 2
actual=$(mktemp) actual_err=$(mktemp)
trap 'rm -f "$actual" "$actual_err"' EXIT
"$relsql" --grade=reference.ra --run=../../examples/suppliers.sql --format="$format" \
  unfinished.ra right.ra labelled.ra wrong.ra broken.ra rules.ra >"$actual" 2>"$actual_err" </dev/null
status=$?
failed=0
if ! cmp -s "answers.$format.out" "$actual"; then
  echo "output differs from answers.$format.out (- expected, + actual):"
  diff -u "answers.$format.out" "$actual" | head -100
  failed=1
fi
if [[ -s $actual_err ]]; then
  echo "standard error is not empty:"
  head -20 "$actual_err"
  failed=1
fi
if [[ $status != 1 ]]; then
  echo "exit status $status, expected 1"
  failed=1
fi
exit $failed
