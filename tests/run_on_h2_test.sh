#!/usr/bin/env bash
# examples/run-on-h2 on examples/suppliers.ra: every statement runs and shows
# its table, and some tables have the rows the example's database must give.
#   run_on_h2_test.sh RELSQL
set -uo pipefail
if [[ $# -ne 1 || ! -x $1 ]]; then
  echo "usage: $0 RELSQL" >&2
  exit 2
fi
export RELSQL=$(realpath "$1")
examples=$(cd "$(dirname "${BASH_SOURCE[0]}")/../examples" && pwd)
passed=0 failed=0

check() {  # check DESCRIPTION EXPECTED ACTUAL
  if [[ $2 == "$3" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1"
    diff <(echo "$2") <(echo "$3") | sed 's/^/  /'
  fi
}

# The table that follows the line $1 of the output, from its column names to
# its row count, in sorted lines (H2 may return the rows in any order).
table_after() {
  awk -v line="$1" '
    $0 == line { found = 1 }
    found && /^-+(  +-+)*$/ { inside = 1; print previous }
    inside { print }
    inside && /^\([0-9]+ rows?\)$/ { exit }
    { previous = $0 }' <<<"$output" | sort
}

output=$("$examples/run-on-h2" "$examples/suppliers.ra" 2>&1)
check "exit status" 0 "$?"

statements=$("$RELSQL" <"$examples/suppliers.ra" | grep -c ';$')
check "a table for every statement" "$statements" "$(grep -cE '^\([1-9][0-9]* rows?\)$' <<<"$output")"
check "no statement fails" "" "$(grep '^ERROR' <<<"$output")"

check "restriction" "$(sort <<'EOF'
S#  SNAME  STATUS  CITY
--  -----  ------  ------
S1  Smith      20  London
S4  Clark      20  London
(2 rows)
EOF
)" "$(table_after '/* Restriction: suppliers in London with a status above 10 */')"

check "division" "$(sort <<'EOF'
S#
--
S1
S2
(2 rows)
EOF
)" "$(table_after '/* Division: suppliers who supply all parts */')"

check "division of a restricted dividend" "$(sort <<'EOF'
S#
--
S2
(1 row)
EOF
)" "$(table_after '/* Division of a restricted dividend: suppliers who ship every part in more than 100 units */')"

# A statement that H2 rejects is reported, the next one still runs, and the
# exit status tells.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '(NOPE): S;\n(S#): S MINUS (S#): SP;\n' >"$dir/bad.ra"
output=$("$examples/run-on-h2" "$dir/bad.ra" 2>&1)
check "exit status with a rejected statement" 1 "$?"
check "the rejected statement" 'ERROR: Column "NOPE" not found; SQL statement:' "$(grep '^ERROR' <<<"$output")"
check "the statement after it" "$(printf 'S#\n--\nS5\n(1 row)' | sort)" "$(table_after 'Select distinct S# FROM S MINUS Select distinct S# FROM SP;')"

# A statement relsql reports counts as failed: the diagnostic shows, and the
# exit status tells.
printf "REST(S) WHERE CITY = 'London';\nS JOIN;\n" >"$dir/mistake.ra"
output=$("$examples/run-on-h2" "$dir/mistake.ra" 2>&1)
check "exit status with a statement relsql reports" 1 "$?"
check "relsql's diagnostic" "<stdin>:2:7: error: unexpected ';'; expected a name or '('" "$(grep ': error: ' <<<"$output")"
check "the count" "2 statements, 1 failed" "$(tail -n 1 <<<"$output")"

echo "$passed passed, $failed failed"
exit $((failed > 0))
