#!/usr/bin/env bash
# Checks against a database's tables (--schema): the reports of the
# statements of tests/schema/NAME.ra against the tables of NAME.sql, or of
# examples/suppliers.sql where there is none (NAME.err), and the script of
# each NAME.DIALECT.out with NAME.DIALECT.err where its reports differ (the
# words of NAME.options, if any, are options given first), the
# oracle script unchanged by the tables (or NAME.out, where they change it:
# the textbook notation's SQL knows the tables' fields), a clean run of the
# example, and the failures of a SOURCE that cannot be read or run.
set -uo pipefail
relsql=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
suppliers=$here/../examples/suppliers.sql
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

source "$here/expect.sh"

cd "$dir"
for case in "$here"/schema/*.ra; do
  ra=$(basename "$case") name=$(basename "$case" .ra) tables=$suppliers options=()
  [[ -f ${case%.ra}.sql ]] && tables=${case%.ra}.sql
  [[ -f ${case%.ra}.options ]] && read -ra options <"${case%.ra}.options"
  cp "$case" "$ra"
  if [[ -f ${case%.ra}.out ]]; then script=$(<"${case%.ra}.out"); else script=$("$relsql" "${options[@]}" "$ra" 2>/dev/null); fi
  expect "$name: the reports against the tables" 0 "$script" \
    "$(<"${case%.ra}.err")" -- "$relsql" "${options[@]}" --schema="$tables" "$ra"
  for out in "${case%.ra}".*.out; do
    [[ -f $out ]] || continue
    dialect=${out%.out} dialect=${dialect##*.} err=${out%.out}.err
    [[ -f $err ]] || err=${case%.ra}.err
    expect "$name: the $dialect script" 0 "$(<"$out")" "$(<"$err")" \
      -- "$relsql" "${options[@]}" --dialect="$dialect" --schema="$tables" "$ra"
  done
done

expect "the example runs clean against its tables" 0 "$("$relsql" "$here/../examples/suppliers.ra")" "" \
  -- "$relsql" --schema="$suppliers" "$here/../examples/suppliers.ra"
# The rest of a broken statement, which the default dialect reads as a
# statement of its own ("2" here), is none the user wrote: the tables add
# no report to the syntax error's.
printf 'REST(S) WHERE S# = 1 = 2;\n' >broken.ra
expect "the rest of a broken statement is not checked" 0 "$("$relsql" broken.ra 2>/dev/null)" \
  "$("$relsql" broken.ra 2>&1 >/dev/null)" -- "$relsql" --schema="$suppliers" broken.ra
printf 'CREATE TABLE A (x INT);\nCREATE TABLE A (y INT);\n' >twice.sql
stdin=$here/../examples/suppliers.ra
expect "a SOURCE that fails stops the run before anything is translated" 2 "" \
  "twice.sql:2: error: table A already exists" -- "$relsql" --schema=twice.sql
expect "a SOURCE that cannot be read" 2 "" "relsql: missing.sql: No such file or directory" \
  -- "$relsql" --schema=missing.sql
expect "--schema needs a SOURCE" 2 "" \
  $'relsql: option \'--schema\' needs a SOURCE\nTry \'relsql --help\' for more information.' -- "$relsql" --schema=

# Beginners' mistakes in a SOURCE, as for --run: what is wrong with the
# file is said.
mkdir folder
try=$'\nTry \'relsql --help\' for more information.'
expect "a directory as SOURCE" 2 "" "relsql: folder: Is a directory; SOURCE is an SQL script (NAME.sql) or a database file" \
  -- "$relsql" --schema=folder
cp "$suppliers" upper.SQL
expect "a script's extension in capitals" 0 "$("$relsql" "$here/../examples/suppliers.ra")" "" \
  -- "$relsql" --schema=upper.SQL "$here/../examples/suppliers.ra"
expect "an option where the SOURCE belongs" 2 "" "relsql: option '--schema' needs a SOURCE before '-q'$try" \
  -- "$relsql" --schema -q

# --run checks against the tables of its SOURCE, and runs no statement
# that fails a check.
printf '(SNAM): S;\n(SNAME): S WHERE S# = %s;\n' "'S9'" >run.ra
stdin=run.ra
expect "--run checks against its SOURCE and runs what passes" 1 \
  $'<stdin>:1: (SNAM): S;\n\n<stdin>:2: (SNAME): S WHERE S# = \'S9\';' \
  $'<stdin>:1:2: error: S has no field SNAM; did you mean SNAME? (S#, SNAME, STATUS, CITY)\n(SNAM): S;\n ^~~~\n<stdin>:2:18: error: the projection (SNAME) has no field S#; fields: SNAME; to restrict before projecting write (SNAME): REST(S) WHERE ...\n(SNAME): S WHERE S# = \'S9\';\n                 ^~\nrelsql: 2 errors, 0 warnings' \
  -- "$relsql" --run="$suppliers"
printf '(SNAM): S;\n' >json.ra
stdin=json.ra
expect "--format=json carries the checks' reports" 0 \
  '{"file": "<stdin>", "line": 1, "column": 1, "end_line": 1, "end_column": 11, "ra": "(SNAM): S;", "sql": null, "fields": [], "tree": null, "diagnostics": [{"severity": "error", "line": 1, "column": 2, "message": "S has no field SNAM", "hints": ["did you mean SNAME? (S#, SNAME, STATUS, CITY)"]}]}' \
  $'<stdin>:1:2: error: S has no field SNAM; did you mean SNAME? (S#, SNAME, STATUS, CITY)\n(SNAM): S;\n ^~~~\nrelsql: 1 error, 0 warnings' \
  -- "$relsql" --schema="$suppliers" --format=json

echo "$passed passed, $failures failed"
(( failures == 0 ))
