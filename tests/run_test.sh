#!/usr/bin/env bash
# --run on the command line: its SOURCE (a script or a database file, which
# stays unchanged), the options it goes with, and standard input.
# Usage: run_test.sh RELSQL SUPPLIERS.sql
set -uo pipefail
relsql=$(readlink -f "$1") suppliers=$(readlink -f "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

source "$here/expect.sh"
try=$'\nTry \'relsql --help\' for more information.'

printf '(CITY): S WHERE CITY <> %s;\n' "'London'" >q.ra
answer=$'q.ra:1: (CITY): S WHERE CITY <> \'London\';\n  SELECT DISTINCT CITY FROM S WHERE CITY <> \'London\';\nCITY\n------\nParis\nAthens\n(2 rows)'

# SOURCE: a script, a database file made from it, and the failures of each.
expect "a script as SOURCE" 0 "$answer" "" -- "$relsql" --run="$suppliers" q.ra
if command -v sqlite3 >/dev/null; then
  sqlite3 suppliers.db <"$suppliers"
  before=$(sha256sum suppliers.db)
  expect "a database file as SOURCE" 0 "$answer" "" -- "$relsql" --run=suppliers.db q.ra
  [[ $(sha256sum suppliers.db) == "$before" ]] || { echo "FAIL the database file was changed"; failures=$((failures + 1)); }
  [[ ! -e suppliers.db-journal && ! -e suppliers.db-wal ]] || { echo "FAIL a journal was left"; failures=$((failures + 1)); }
else
  echo "FAIL sqlite3 is missing: the database-file cases cannot run"
  failures=$((failures + 1))
fi
printf 'CREATE TABLE S (CITY TEXT);\n\nINSERT INTO S VALUES (1, 2);\n' >bad.sql
expect "an error in a script names its line, and nothing runs" 2 "" \
  "bad.sql:3: error: table S has 1 columns but 2 values were supplied" -- "$relsql" --run=bad.sql q.ra
printf 'CREATE TABLE S (CITY TEXT);\nSELEC 1;\n' >typo.sql
expect "a syntax error in a script" 2 "" 'typo.sql:2: error: near "SELEC": syntax error' -- "$relsql" --run=typo.sql q.ra
cp "$suppliers" .sql
expect "a script named only .sql" 0 "$answer" "" -- "$relsql" --run=.sql q.ra
# Dot commands in a FILE run in their place among its statements; lines
# keep their numbers; .read is for the prompt; .quit ends the run.
printf '(CITY): S;\n.mode csv\n(CITY): S\n  WHERE CITY <> %s;\n.read other.ra\n(SNAM): S;\n.quit\nS;\n' "'London'" >dots.ra
expect "dot commands in a FILE" 1 \
  $'dots.ra:1: (CITY): S;\n  SELECT DISTINCT CITY FROM S;\nCITY\n------\nLondon\nParis\nAthens\n(3 rows)\nCITY\r\nParis\r\nAthens\r' \
  $'relsql: .read works at the prompt only\ndots.ra:6:2: error: S has no field SNAM; did you mean SNAME? (S#, SNAME, STATUS, CITY)\n(SNAM): S;\n ^~~~\nrelsql: 1 error, 0 warnings' \
  -- "$relsql" --run="$suppliers" dots.ra
# What the dot commands show: the tables two blanks apart, a column
# without a type as its name alone; a command after blanks is one still;
# .timer off ends the times that .timer on began.
printf 'CREATE TABLE T (A, B INT);\nCREATE TABLE U (C TEXT);\nINSERT INTO U VALUES (%s);\n' "'x'" >shell.sql
printf '.tables\n  .tables\n.schema T\n.timer on\n.timer off\n(C): U;\n' >shell.ra
expect "what the dot commands show" 0 \
  $'T  U\nT  U\nT (A, B INT)\nshell.ra:6: (C): U;\n  SELECT DISTINCT C FROM U;\nC\n-\nx\n(1 row)' "" \
  -- "$relsql" --run=shell.sql shell.ra
# The error limit holds for --run's standard error; each result keeps its error.
for k in $(seq 25); do echo 'A B C;'; done >many.ra
[[ $("$relsql" --run="$suppliers" many.ra 2>&1 >/dev/null | grep -c ': error: ') == 20 &&
   $("$relsql" --run="$suppliers" --format=json many.ra 2>/dev/null | grep -c '"error"') == 25 ]] ||
  { echo "FAIL the error limit under --run"; failures=$((failures + 1)); }
# A statement its checks pass but SQLite refuses: the engine's report, and
# exit status 1.
python3 -c "print(' UNION '.join(['S'] * 501) + ';')" >many.ra
"$relsql" --run="$suppliers" many.ra >/dev/null 2>many.err
status=$?
[[ $status == 1 && $(<many.err) == $'many.ra:1:1: error: sqlite: too many terms in compound SELECT\nrelsql: 1 error, 0 warnings' ]] ||
  { echo "FAIL SQLite's refusal: status $status, $(<many.err)"; failures=$((failures + 1)); }
# A script that turns on writable_schema cannot edit the schema.
printf "CREATE TABLE S (CITY TEXT);\nPRAGMA writable_schema = ON;\nUPDATE sqlite_master SET sql = 'CREATE TABLE S (CITY TEXT, X)' WHERE name = 'S';\n" >schema.sql
expect "a script that edits the schema" 2 "" "schema.sql:3: error: table sqlite_master may not be modified" \
  -- "$relsql" --run=schema.sql q.ra
expect "a missing script" 2 "" "relsql: missing.sql: No such file or directory" -- "$relsql" --run=missing.sql q.ra
expect "a missing database file" 2 "" "relsql: missing.db: No such file or directory" -- "$relsql" --run=missing.db q.ra
printf 'no database at all, but long enough to have a header of one ......................................\n' >text.db
expect "a file that is no database" 2 "" \
  "text.db: error: file is not a database; SOURCE is an SQL script (NAME.sql) or a database file" -- "$relsql" --run=text.db q.ra

# Beginners' mistakes in a SOURCE: what is wrong with it is said, not
# SQLite's guess.
mkdir folder
expect "a directory as SOURCE" 2 "" "relsql: folder: Is a directory; SOURCE is an SQL script (NAME.sql) or a database file" \
  -- "$relsql" --run=folder q.ra
cp "$suppliers" upper.SQL
expect "a script's extension in capitals" 0 "$answer" "" -- "$relsql" --run=upper.SQL q.ra
expect "an option where the SOURCE belongs" 2 "" "relsql: option '--run' needs a SOURCE before '-c'$try" \
  -- "$relsql" --run -c 'S;'
# Beginners' mistakes in a FILE read a line at a time: the hint of a
# missing ';' shows as for standard input; a byte-order mark and a --
# comment cost no statement and stop no dot command.
printf '(CITY): S\n(SNAME): S;\n' >semicolon.ra
expect "a missing ';' in a FILE" 1 $'semicolon.ra:1: (CITY): S\n(SNAME): S;' \
  $'semicolon.ra:2:1: error: unexpected \'(\'; expected \';\', a name, WHERE, \')\', DIVIDEBY, UNION, INTERSECT, MINUS, TIMES or JOIN; missing \';\' at the end of line 1? (the rest of the statement, up to line 2, was skipped)\n(SNAME): S;\n^\nsemicolon.ra:1:1: note: the statement starts here\nrelsql: 1 error, 0 warnings' \
  -- "$relsql" --run="$suppliers" semicolon.ra
printf '\xef\xbb\xbf-- homework\n.mode csv\n(CITY): S WHERE CITY <> %s;\n' "'London'" >marked.ra
expect "a byte-order mark and a -- comment before a dot command" 0 $'CITY\r\nParis\r\nAthens\r' \
  $'marked.ra:1:1: warning: -- is read as a comment to the end of the line, as in SQL; relational algebra writes comments /* ... */; the default dialect reads -- as an error\n-- homework\n^~\nrelsql: 0 errors, 1 warning' \
  -- "$relsql" --run="$suppliers" marked.ra

# The options --run goes with.
expect "--run with another dialect" 2 "" "relsql: --run translates for sqlite; it takes no other --dialect$try" \
  -- "$relsql" --run="$suppliers" --dialect=postgresql q.ra
expect "--run with --dialect=sqlite" 0 "$answer" "" -- "$relsql" --dialect=sqlite --run="$suppliers" q.ra
expect "--format=csv without --run" 2 "" "relsql: --format=csv goes with --run$try" -- "$relsql" --format=csv q.ra
expect "--format=sql with --run" 2 "" "relsql: --run shows its results as table, csv or json$try" \
  -- "$relsql" --run="$suppliers" --format=sql q.ra
expect "an unknown format" 2 "" "relsql: unknown format 'xml'; the formats are: sql table csv json$try" \
  -- "$relsql" --run="$suppliers" --format=xml q.ra
expect "--run without a SOURCE" 2 "" "relsql: option '--run' needs a SOURCE$try" -- "$relsql" --run= q.ra
expect "--run SOURCE and --format FORMAT as two words" 0 $'CITY\r\nParis\r\nAthens\r' "" \
  -- "$relsql" --run "$suppliers" --format csv q.ra
expect "--run with -c runs the statements given" 0 "${answer//q.ra:1:/<command>:1:}" "" \
  -- "$relsql" --run "$suppliers" -c "(CITY): S WHERE CITY <> 'London';"
expect "--format at the end without its FORMAT" 2 "" "relsql: option '--format' needs a FORMAT: sql table csv json$try" \
  -- "$relsql" --run="$suppliers" q.ra --format

# Standard input, several files, and a FILE that cannot be read.
stdin=q.ra
expect "statements from standard input" 0 "${answer//q.ra:1:/<stdin>:1:}" "" -- "$relsql" --run="$suppliers"
stdin=/dev/null
printf '(CITY): S WHERE\n' >first.ra
printf "CITY <> 'London';\n" >second.ra
expect "a statement across two files is shown whole, at its start" 0 \
  "first.ra:1: (CITY): S WHERE"$'\n'"${answer#q.ra:1: (CITY): S WHERE }" "" -- "$relsql" --run="$suppliers" first.ra second.ra
expect "a missing FILE fails the run, the others still run" 1 "$answer" \
  "relsql: missing.ra: No such file or directory" -- "$relsql" --run="$suppliers" missing.ra q.ra
printf 'S WHERE;' >broken.ra
expect "-q: no diagnostics, the status still tells" 1 'broken.ra:1: S WHERE;' "" -- "$relsql" --run="$suppliers" -q broken.ra

# A statement's text is shown whole however the input's blocks cut it: a
# long comment before it and one inside it.
python3 -c "print('S;\n/*' + 'x' * 70000 + '*/\n(S#): S /* ' + 'y' * 70000 + ' */ WHERE S# = \'S1\';')" >long.ra
if "$relsql" --run="$suppliers" --format=json long.ra >long.json 2>long.err && python3 - long.json <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
assert len(lines) == 2, len(lines)
assert lines[1]["ra"] == "(S#): S /* " + "y" * 70000 + " */ WHERE S# = 'S1';", lines[1]["ra"][:80]
assert lines[1]["line"] == 3 and lines[1]["rows"] == [["S1"]], (lines[1]["line"], lines[1].get("rows"))
PY
then
  passed=$((passed + 1))
else
  echo "FAIL a statement across blocks of the input"; cat long.err
  failures=$((failures + 1))
fi

echo "$passed passed, $failures failed"
((failures == 0))
