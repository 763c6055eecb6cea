#!/usr/bin/env bash
# The command line and the standard streams: options, file operands, and the
# failures that end a run with a message on standard error.
set -uo pipefail
relsql=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
printf 'S;\nT' >a.ra
printf 'X;\n' >b.ra
header=$'\n set echo on'

source "$here/expect.sh"

concatenated=$(cat a.ra b.ra | "$relsql")
expect "files are read as one input" 0 "$concatenated" "" -- "$relsql" a.ra b.ra
stdin=b.ra
expect "- is standard input" 0 "$concatenated" "" -- "$relsql" a.ra -
stdin=/dev/null
expect "a missing file is reported and skipped" 1 "$concatenated" \
  "relsql: missing.ra: No such file or directory" -- "$relsql" a.ra missing.ra b.ra
expect "a directory operand is reported and skipped" 1 "$(printf 'X;\n' | "$relsql")" \
  "relsql: /: Is a directory" -- "$relsql" / b.ra
expect "-- ends the options" 1 "$header"$'\n/* syntax error -><- */' \
  "relsql: --help: No such file or directory" -- "$relsql" -- --help
expect "--version" 0 "relsql 1.0.0" "" -- "$relsql" --version
expect "an unknown option" 2 "" \
  $'relsql: unrecognized option \'--frobnicate\'\nTry \'relsql --help\' for more information.' \
  -- "$relsql" --frobnicate a.ra
dialects='oracle, standard, postgresql, sqlite, mysql, duckdb'
expect "an unknown dialect" 2 "" \
  "relsql: unknown dialect 'oracle8'; the dialects are: $dialects"$'\nTry \'relsql --help\' for more information.' \
  -- "$relsql" --dialect=oracle8 a.ra
expect "--dialect without a name" 2 "" \
  "relsql: option '--dialect' needs a NAME: $dialects"$'\nTry \'relsql --help\' for more information.' \
  -- "$relsql" --dialect
stdin=b.ra
expect "--dialect NAME: no header, quoted names" 0 $'\nSELECT DISTINCT "S#" FROM S;' "" \
  -- sh -c 'printf "(S#): S;" | "$0" --dialect postgresql' "$relsql"
expect "--dialect=oracle is the default" 0 "$concatenated" "" -- "$relsql" --dialect=oracle a.ra b.ra
notations='keywords, textbook'
expect "an unknown notation" 2 "" \
  "relsql: unknown notation 'greek'; the notations are: $notations"$'\nTry \'relsql --help\' for more information.' \
  -- "$relsql" --notation=greek a.ra
expect "--notation without a name" 2 "" \
  "relsql: option '--notation' needs a NAME: $notations"$'\nTry \'relsql --help\' for more information.' \
  -- "$relsql" --notation
expect "--notation=keywords is the default" 0 "$concatenated" "" -- "$relsql" --notation=keywords a.ra b.ra
expect "--notation=textbook reads the textbook notation into the tree" 0 \
  $'"op": "projection"\n"op": "natural join"\n"op": "relation"\n"op": "relation"' "" \
  -- sh -c '"$0" --not textbook --format=json -c "π SNAME (S ⨝ SP);" | grep -o "\"op\": \"[a-z ]*\""' "$relsql"
expect "a textbook statement under the keyword language is told the option" 0 "" \
  "<command>:1:3: error: unexpected '⨝'; expected ';', a name, WHERE, ')', DIVIDEBY, UNION, INTERSECT, MINUS, TIMES or JOIN; U+2A1D ⨝ is the textbook notation's natural join; with _{condition}, a theta join: read it with --notation=textbook (the rest of the statement, up to line 1, was skipped)" \
  -- sh -c '"$0" --format=json -c "S ⨝ SP;" 2>&1 >/dev/null | head -n 1 >&2' "$relsql"
# GNU conventions: abbreviations while unambiguous, options after FILEs,
# -h, and what getopt calls an invalid option.
expect "an abbreviated option" 0 "$concatenated" "" -- "$relsql" --dia oracle a.ra b.ra
expect "an option after the FILEs" 0 "$concatenated" "" -- "$relsql" a.ra b.ra --d=oracle
expect "an ambiguous abbreviation" 2 "" \
  $'relsql: option \'--s\' is ambiguous; possibilities: \'--schema\' \'--strict\' \'--seed\'\nTry \'relsql --help\' for more information.' \
  -- "$relsql" --s a.ra
expect "-h" 0 "$("$relsql" --help)" "" -- "$relsql" -h
expect "an invalid short option" 2 "" $'relsql: invalid option -- \'x\'\nTry \'relsql --help\' for more information.' \
  -- "$relsql" -x a.ra
stdin=/dev/null
# -c: the statements on the command line, several read in order.
expect "-c translates the statements given" 0 "$header"$'\n\n S ;\n\n\n T ;\n\n/* syntax error -><- */' "" \
  -- "$relsql" -c 'S;' --command='T;'
expect "-c names them <command> in diagnostics" 0 "$header"$'\n/* syntax error ->;<- */\n/* syntax error -><- */' \
  $'<command>:1:13: error: unexpected \';\'; expected a name\n(A): R WHERE;\n            ^\nrelsql: 1 error, 0 warnings' -- "$relsql" -c '(A): R WHERE;'
expect "-c with a FILE" 2 "" $'relsql: -c takes the statements in place of FILEs\nTry \'relsql --help\' for more information.' \
  -- "$relsql" -c 'S;' a.ra
expect "-c without its statements" 2 "" $'relsql: option \'-c\' needs the STATEMENTS\nTry \'relsql --help\' for more information.' \
  -- "$relsql" -c

# At most 20 errors on standard error by default; the script keeps them all.
for k in $(seq 25); do echo 'A B C;'; done >many.ra
"$relsql" many.ra >many.out 2>many.err
[[ $(grep -c 'error: unexpected' many.err) == 20 && $(<many.out) == $("$relsql" --error-limit=0 many.ra 2>/dev/null) &&
   $(tail -2 many.err) == $'relsql: 5 more errors not shown (--error-limit=0 shows every one)\nrelsql: 25 errors, 0 warnings' ]] ||
  { echo "FAIL the error limit: $(tail -3 many.err)"; failures=$((failures + 1)); }
[[ $("$relsql" --error-limit=0 many.ra 2>&1 >/dev/null | grep -c 'error: unexpected') == 25 &&
   $("$relsql" --error-limit 3 many.ra 2>&1 >/dev/null | grep -c 'error: unexpected') == 3 ]] ||
  { echo "FAIL --error-limit=0 and --error-limit 3"; failures=$((failures + 1)); }
for limit in ten -1; do
  expect "--error-limit needs a number, not $limit" 2 "" \
    "relsql: option '--error-limit' needs a number, not '$limit'"$'\nTry \'relsql --help\' for more information.' \
    -- "$relsql" --error-limit=$limit a.ra
done
# The limit counts errors only: a warning past it is still shown.
printf 'A B C;\nA B C;\n;\n' >limit.ra
expect "a warning past the error limit" 0 "$("$relsql" limit.ra 2>/dev/null)" \
  "limit.ra:1:5: error: unexpected 'C'; expected ';', WHERE, ')', DIVIDEBY, UNION, INTERSECT, MINUS, TIMES or JOIN (the rest of the statement, up to line 1, was skipped)
A B C;
    ^
limit.ra:3:1: warning: empty statement
relsql: 1 more error not shown (--error-limit=0 shows every one)
relsql: 2 errors, 1 warning" -- "$relsql" --error-limit=1 limit.ra
# Diagnostics name the file a token lies in and count its lines from 1.
printf 'S;\nA B C\n;\n' >e1.ra
printf '\n  X Y Z;\n' >e2.ra
after_c="expected ';', WHERE, ')', DIVIDEBY, UNION, INTERSECT, MINUS, TIMES or JOIN"
e1_script=$(cat e1.ra e2.ra | "$relsql" 2>/dev/null)
# Each error and warning shows its source line with a mark under the token.
diagnostics="e1.ra:2:5: error: unexpected 'C'; $after_c (the rest of the statement, up to line 3, was skipped)
A B C
    ^
e2.ra:2:7: error: unexpected 'Z'; $after_c (the rest of the statement, up to line 2, was skipped)
  X Y Z;
      ^
relsql: 2 errors, 0 warnings"
expect "diagnostics in several files" 0 "$e1_script" "$diagnostics" -- "$relsql" e1.ra e2.ra
# Colour: never into a file unless asked for.
coloured=$'\e[1me2.ra:2:7:\e[0m \e[1;31merror:\e[0m unexpected \'Z\'; '"$after_c"$' (the rest of the statement, up to line 2, was skipped)\n  X Y Z;\n      \e[1;32m^\e[0m\nrelsql: 1 error, 0 warnings'
expect "--color=always" 0 "$("$relsql" e2.ra 2>/dev/null)" "$coloured" -- "$relsql" --color=always e2.ra
# A warning in magenta; the colours with --format=json too.
printf ';\n' >w.ra
expect "--color=always: a warning" 0 "$("$relsql" w.ra 2>/dev/null)" \
  $'\e[1mw.ra:1:1:\e[0m \e[1;35mwarning:\e[0m empty statement\nrelsql: 0 errors, 1 warning' \
  -- "$relsql" --color=always w.ra
expect "--color=always with --format=json" 0 "$("$relsql" --format=json e2.ra 2>/dev/null)" \
  "$coloured" -- "$relsql" --format=json --color=always e2.ra
[[ $("$relsql" e2.ra 2>&1 >/dev/null) != *$'\e['* && $("$relsql" --color=never e2.ra 2>&1 >/dev/null) != *$'\e['* ]] ||
  { echo "FAIL colour into a file"; failures=$((failures + 1)); }
expect "--color takes auto, always or never" 2 "" \
  $'relsql: option \'--color\' takes auto, always or never, not \'red\'\nTry \'relsql --help\' for more information.' \
  -- "$relsql" --color=red e2.ra

printf '(A, B): R\n' >f1.ra
printf 'WHERE x y;\n' >f2.ra
expect "a statement that spans two files" 0 "$(cat f1.ra f2.ra | "$relsql" 2>/dev/null)" \
  "f2.ra:1:9: error: unexpected 'y'; expected '=', '<>', '<', '<=', '>' or '>=' (the rest of the statement, up to line 1, was skipped)
WHERE x y;
        ^
f1.ra:1:1: note: the statement starts here
relsql: 1 error, 0 warnings" -- "$relsql" f1.ra f2.ra
# A statement longer than one block of input keeps where it started, for
# the note and for the header --run writes before it.
{ printf '(A, B): R'; head -c 70000 /dev/zero | tr '\0' '\n'; printf 'WHERE x y;\n'; } >long.ra
expect "a statement longer than a block of input" 0 "$("$relsql" long.ra 2>/dev/null)" \
  "long.ra:70001:9: error: unexpected 'y'; expected '=', '<>', '<', '<=', '>' or '>=' (the rest of the statement, up to line 70001, was skipped)
WHERE x y;
        ^
long.ra:1:1: note: the statement starts here
relsql: 1 error, 0 warnings" -- "$relsql" long.ra
run_header=$("$relsql" --run="$here/../examples/suppliers.sql" long.ra 2>&1 | head -n 1)
[[ $run_header == "long.ra:1: (A, B): R" ]] ||
  { echo "FAIL --run: the header of a statement longer than a block: $run_header"; failures=$((failures + 1)); }
# A source line of up to 240 bytes stands under its report, a longer one not.
for width in 240 241; do
  name=$(printf 'X%.0s' $(seq $((width - 5))))
  printf '%s T U;\n' "$name" >wide.ra
  shown=$'\n'"$name T U;"$'\n'"$(printf '%*s' $((width - 2)) '')^"
  ((width > 240)) && shown=
  expect "a source line of $width bytes" 0 "$("$relsql" wide.ra 2>/dev/null)" \
    "wide.ra:1:$((width - 1)): error: unexpected 'U'; $after_c (the rest of the statement, up to line 1, was skipped)$shown"$'\nrelsql: 1 error, 0 warnings' \
    -- "$relsql" wide.ra
done
# Bytes that are no token: a NUL is named, a no-break space shown as it is.
printf 'S WHERE\0T;\nS\302\240T;\n' >odd.ra
expect "a NUL byte and a no-break space" 0 "$("$relsql" odd.ra 2>/dev/null)" \
  "odd.ra:1:8: error: unexpected NUL byte; expected a name
S WHERE\x00T;
       ^~~~
odd.ra:2:2: error: unexpected '"$'\302\240'"'; expected ';', a name, WHERE, ')', DIVIDEBY, UNION, INTERSECT, MINUS, TIMES or JOIN; U+00A0 NO-BREAK SPACE: use a blank (the rest of the statement, up to line 2, was skipped)
S"$'\302\240'"T;
 ^
relsql: 2 errors, 0 warnings" -- "$relsql" odd.ra
expect "--strict: errors give status 1" 1 "$e1_script" "$diagnostics" -- "$relsql" --strict e1.ra e2.ra
expect "-q: no diagnostics" 0 "$e1_script" "" -- "$relsql" -q e1.ra e2.ra
expect "--quiet --strict" 1 "$e1_script" "" -- "$relsql" --quiet --strict e1.ra e2.ra
expect "--strict: warnings do not count" 0 "$header"$'\n\n S ;\n\n/* syntax error ->;<- */\n/* syntax error -><- */' \
  "e3.ra:2:1: warning: empty statement"$'\nrelsql: 0 errors, 1 warning' \
  -- sh -c 'printf "S;\n;\n" >e3.ra; "$0" --strict e3.ra' "$relsql"

# --format=json: an object per statement, with its place, its text, its SQL
# on one line (null when it is no query), its result's fields, its operator
# tree (null when it failed) and its diagnostics.
printf '(S#, CITY C): S;\nR INTRSCT S;\n(A, B): R\nWHERE x y;\n/* c */ ;\nS' >j.ra
expect "--format=json" 0 '{"file": "j.ra", "line": 1, "column": 1, "end_line": 1, "end_column": 17, "ra": "(S#, CITY C): S;", "sql": "SELECT DISTINCT \"S#\", CITY AS C FROM S", "fields": ["S#", "C"], "tree": {"op": "projection", "line": 1, "column": 1, "end_line": 1, "end_column": 16, "items": ["S#", "CITY C"], "fields": ["S#", "C"], "children": [{"op": "relation", "line": 1, "column": 15, "end_line": 1, "end_column": 16, "name": "S", "fields": [], "children": []}]}, "diagnostics": []}
{"file": "j.ra", "line": 2, "column": 1, "end_line": 2, "end_column": 13, "ra": "R INTRSCT S;", "sql": null, "fields": [], "tree": null, "diagnostics": [{"severity": "error", "line": 2, "column": 3, "message": "'"'INTRSCT'"' is read as a name here, and '"'S'"' cannot come after it", "hints": ["did you mean INTERSECT?"]}]}
{"file": "j.ra", "line": 3, "column": 1, "end_line": 4, "end_column": 11, "ra": "(A, B): R\nWHERE x y;", "sql": null, "fields": [], "tree": null, "diagnostics": [{"severity": "error", "line": 4, "column": 9, "message": "unexpected '"'y'"'; expected '"'='"', '"'<>'"', '"'<'"', '"'<='"', '"'>'"' or '"'>='"'", "hints": []}, {"severity": "note", "line": 3, "column": 1, "message": "the statement starts here", "hints": []}]}
{"file": "j.ra", "line": 5, "column": 9, "end_line": 5, "end_column": 10, "ra": ";", "sql": null, "fields": [], "tree": null, "diagnostics": [{"severity": "warning", "line": 5, "column": 9, "message": "empty statement", "hints": []}]}
{"file": "j.ra", "line": 6, "column": 1, "end_line": 6, "end_column": 2, "ra": "S", "sql": "SELECT DISTINCT * FROM S", "fields": [], "tree": {"op": "relation", "line": 6, "column": 1, "end_line": 6, "end_column": 2, "name": "S", "fields": [], "children": []}, "diagnostics": []}' \
  "j.ra:2:3: error: 'INTRSCT' is read as a name here, and 'S' cannot come after it; did you mean INTERSECT?
R INTRSCT S;
  ^~~~~~~
j.ra:4:9: error: unexpected 'y'; expected '=', '<>', '<', '<=', '>' or '>='
WHERE x y;
        ^
j.ra:3:1: note: the statement starts here
j.ra:5:9: warning: empty statement
relsql: 2 errors, 1 warning" -- "$relsql" --format=json --dialect=postgresql j.ra
# A report whose statement has no text (an open comment at the end) is an
# object still; a diagnostic's message keeps what was skipped; --strict
# counts one error.
printf 'S; /* x' >open.ra
expect "--format=json: a report of no statement's text" 0 '{"file": "open.ra", "line": 1, "column": 1, "end_line": 1, "end_column": 3, "ra": "S;", "sql": " S ", "fields": [], "tree": {"op": "relation", "line": 1, "column": 1, "end_line": 1, "end_column": 2, "name": "S", "fields": [], "children": []}, "diagnostics": []}
{"file": "open.ra", "line": 1, "column": 8, "end_line": 1, "end_column": 8, "ra": "", "sql": null, "fields": [], "tree": null, "diagnostics": [{"severity": "error", "line": 1, "column": 4, "message": "unterminated comment: the input ends before its */", "hints": []}]}' \
  $'open.ra:1:4: error: unterminated comment: the input ends before its */\nrelsql: 1 error, 0 warnings' \
  -- "$relsql" --format=json open.ra
printf 'S T U;' >skip.ra
expect "--format=json: a message with what was skipped" 0 '{"file": "skip.ra", "line": 1, "column": 1, "end_line": 1, "end_column": 7, "ra": "S T U;", "sql": null, "fields": [], "tree": null, "diagnostics": [{"severity": "error", "line": 1, "column": 5, "message": "unexpected '"'U'"'; '"$after_c"' (the rest of the statement, up to line 1, was skipped)", "hints": []}]}' \
  "skip.ra:1:5: error: unexpected 'U'; $after_c (the rest of the statement, up to line 1, was skipped)"$'\nS T U;\n    ^\nrelsql: 1 error, 0 warnings' \
  -- "$relsql" --format=json skip.ra
printf 'S WHERE;' >one.ra
expect "--format=json --strict: one error gives status 1" 1 '{"file": "one.ra", "line": 1, "column": 1, "end_line": 1, "end_column": 9, "ra": "S WHERE;", "sql": null, "fields": [], "tree": null, "diagnostics": [{"severity": "error", "line": 1, "column": 8, "message": "unexpected '"';'"'; expected a name", "hints": []}]}' \
  $'one.ra:1:8: error: unexpected \';\'; expected a name\nS WHERE;\n       ^\nrelsql: 1 error, 0 warnings' \
  -- "$relsql" --format=json --strict one.ra
expect "--format=sql is the script" 0 "$e1_script" "$diagnostics" -- "$relsql" --format=sql e1.ra e2.ra

help=$("$relsql" --help)
[[ $? == 0 && $help == "Usage: relsql [OPTION]... [FILE]..."* && $help == *"Exit status:"* ]] ||
  { echo "FAIL --help: $help"; failures=$((failures + 1)); }

stdin=/
expect "standard input that cannot be read" 2 "$header" "input in flex scanner failed" -- "$relsql"

# Messages and script in one stream: each message stands where it happened.
printf 'S;\n' >c.ra
stdin=/
expect "the read failure follows the header" 2 "$header"$'\ninput in flex scanner failed' "" -- \
  sh -c '"$0" 2>&1' "$relsql"
stdin=/dev/null
missing='relsql: missing.ra: No such file or directory'
expect "a missing first file is reported before the script" 1 \
  "$missing"$'\n'"$header"$'\n\n X ;\n\n/* syntax error -><- */' "" -- sh -c '"$0" missing.ra b.ra 2>&1' "$relsql"
expect "a missing file is reported between the scripts of the files around it" 1 \
  "$header"$'\n\n S ;\n\n'"$missing"$'\n\n X ;\n\n/* syntax error -><- */' "" -- \
  sh -c '"$0" c.ra missing.ra b.ra 2>&1' "$relsql"

printf 'S T U;\nV;\n' >d.ra
expect "a report follows its comment at once" 0 \
  "$header"$'\n/* syntax error ->U<- */\n/* syntax error ->;<- */\n'"d.ra:1:5: error: unexpected 'U'; $after_c (the rest of the statement, up to line 1, was skipped)"$'\nS T U;\n    ^\n\n V ;\n\n/* syntax error -><- */\nrelsql: 1 error, 0 warnings' "" -- \
  sh -c '"$0" d.ra 2>&1' "$relsql"

# Beginners' mistakes in FILEs: a byte-order mark at the start of each
# costs no statement; a missing ';' at the end of a file that ends without
# a line feed gets its hint, and the line shown is the next file's own.
printf '\xef\xbb\xbf(SNAME): S;\n' >marked1.ra
printf '\xef\xbb\xbf(S#): SP;\n' >marked2.ra
expect "a byte-order mark at the start of each FILE" 0 "$(printf '(SNAME): S;\n(S#): SP;\n' | "$relsql")" "" \
  -- "$relsql" marked1.ra marked2.ra
printf '(SNAME): S' >unended.ra
printf '(S#): SP;\n' >next.ra
expect "a missing ';' at the end of a FILE" 0 '/* syntax error ->(<- skipped: S# ): SP */' \
  $'next.ra:1:1: error: unexpected \'(\'; expected \';\', a name, WHERE, \')\', DIVIDEBY, UNION, INTERSECT, MINUS, TIMES or JOIN; missing \';\' at the end of line 1 of unended.ra? (the rest of the statement, up to line 1, was skipped)\n(S#): SP;\n^\nunended.ra:1:1: note: the statement starts here\nrelsql: 1 error, 0 warnings' \
  -- "$relsql" --dialect=sqlite unended.ra next.ra

if [[ -w /dev/full ]]; then
  stdin=b.ra
  expect "standard output that cannot be written" 2 "" \
    "relsql: write error: No space left on device" -- sh -c "\"$relsql\" >/dev/full"
  expect "a missing file, then standard output that cannot be written" 2 "" \
    "$missing"$'\nrelsql: write error: No space left on device' -- sh -c '"$0" missing.ra b.ra >/dev/full' "$relsql"
  # The run ends at the first failed write, not at the end of the input.
  start=$SECONDS
  status=$(timeout 20 sh -c 'yes "S;" | "$0" >/dev/full 2>/dev/null; echo $?' "$relsql")
  [[ $status == 2 && $((SECONDS - start)) -lt 10 ]] ||
    { echo "FAIL an endless input into a full device: status $status after $((SECONDS - start)) s"; failures=$((failures + 1)); }
fi
# A reader that goes away ends the run at once, not after the whole input.
yes 'S;' | head -n 3000000 >many.ra
start=$SECONDS
first=$(timeout 20 "$relsql" many.ra | head -n 2)
[[ $first == "$header" && $((SECONDS - start)) -lt 10 ]] ||
  { echo "FAIL a closed pipe: '$first' after $((SECONDS - start)) s"; failures=$((failures + 1)); }
exit $((failures > 0))
