#!/usr/bin/env bash
# --grade on the command line: the options that go with it, its usage
# errors, a failing SOURCE or reference, its exit status, answer files read
# each on its own, and the time limit.
#   usage_test.sh RELSQL
set -uo pipefail
relsql=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
cp "$here"/*.ra "$here"/../../examples/suppliers.sql .
source "$here/../expect.sh"
try=$'\n'"Try 'relsql --help' for more information."
grade=(--grade=reference.ra --run=suppliers.sql)
all_right=$'right.ra\n  exercise 1: correct\n  exercise 2: correct\n  exercise 3: correct\n  exercise 4: correct\n  exercise 5: correct\n  exercise 6: correct\n  6 of 6 correct, 7 of 7 points'

expect "every answer correct" 0 "$all_right" "" -- "$relsql" "${grade[@]}" right.ra
expect "without --run" 2 "" "relsql: --grade needs a database to run on: --run=SOURCE$try" \
  -- "$relsql" --grade=reference.ra right.ra
expect "without ANSWERS" 2 "" "relsql: --grade needs the ANSWERS files to grade$try" -- "$relsql" "${grade[@]}"
expect "with -c" 2 "" "relsql: --grade reads ANSWERS files, not -c$try" -- "$relsql" "${grade[@]}" -c "S;" right.ra
expect "the oracle script" 2 "" "relsql: --grade writes plain SQL; the oracle script is for a client$try" \
  -- "$relsql" "${grade[@]}" --dialect=oracle right.ra
expect "another dialect for an SQLite SOURCE" 2 "" \
  "relsql: --grade runs the statements on suppliers.sql in sqlite; --dialect=postgresql is for a server's URL only$try" \
  -- "$relsql" "${grade[@]}" --dialect=postgresql right.ra
expect "the sqlite dialect" 0 "$all_right" "" -- "$relsql" "${grade[@]}" --dialect=sqlite right.ra
expect "a format of --run" 2 "" "relsql: --grade shows its report as table, json or gradescope$try" \
  -- "$relsql" "${grade[@]}" --format=csv right.ra
expect "gradescope for two files" 2 "" "relsql: --format=gradescope grades one ANSWERS file$try" \
  -- "$relsql" "${grade[@]}" --format=gradescope right.ra wrong.ra
expect "gradescope without --grade" 2 "" "relsql: --format=gradescope goes with --grade$try" \
  -- "$relsql" --format=gradescope right.ra
expect "--seed without --grade" 2 "" "relsql: --random and --seed go with --grade$try" \
  -- "$relsql" --run=suppliers.sql --seed=2 right.ra
expect "--timeout of no end" 2 "" "relsql: option '--timeout' needs a number of SECONDS, not 'inf'$try" \
  -- "$relsql" "${grade[@]}" --timeout=inf right.ra
expect "--random not a number" 2 "" "relsql: option '--random' needs a number, not 'x'$try" \
  -- "$relsql" "${grade[@]}" --random=x right.ra
expect "--seed negative" 2 "" "relsql: option '--seed' needs a number, not '-1'$try" \
  -- "$relsql" "${grade[@]}" --seed=-1 right.ra
expect "--timeout of less than no time" 2 "" "relsql: option '--timeout' needs a number of SECONDS, not '-1'$try" \
  -- "$relsql" "${grade[@]}" --timeout=-1 right.ra
expect "a SOURCE that is not there" 2 "" "relsql: none.sql: No such file or directory" \
  -- "$relsql" --grade=reference.ra --run=none.sql right.ra
expect "a server's URL that nothing answers, its password masked" 2 "" \
  "mariadb://ann:***@127.0.0.1:1/x: error: Can't connect to server on '127.0.0.1' (115)
mariadb://ann:***@127.0.0.1:1/x: note: no server answers at 127.0.0.1 port 1: is it running there? (the URL's HOST:PORT or ?socket=, MYSQL_HOST, MYSQL_TCP_PORT, ~/.my.cnf)" \
  -- "$relsql" --grade=reference.ra --run=mariadb://ann:Secret9@127.0.0.1:1/x right.ra
expect "a reference that is not there" 2 "" "relsql: none.ra: No such file or directory" \
  -- "$relsql" --grade=none.ra --run=suppliers.sql right.ra
expect "a reference that fails" 2 "" "broken.ra:1:28: error: S has no field TOWN; fields: S#, SNAME, STATUS, CITY
broken.ra:2:15: error: unexpected 'MINUS'; expected a name, REST or '(' (the rest of the statement, up to line 2, was skipped)" \
  -- "$relsql" --grade=broken.ra --run=suppliers.sql right.ra
expect "an answer file that is not there" 1 "none.ra
  exercise 1: error: relsql: none.ra: No such file or directory
  exercise 2: error: relsql: none.ra: No such file or directory
  exercise 3: error: relsql: none.ra: No such file or directory
  exercise 4: error: relsql: none.ra: No such file or directory
  exercise 5: error: relsql: none.ra: No such file or directory
  exercise 6: error: relsql: none.ra: No such file or directory
  0 of 6 correct, 0 of 7 points" "" -- "$relsql" "${grade[@]}" none.ra
# The unfinished statement at the end of one file does not reach into the next.
expect "each file on its own" 1 "unfinished.ra
  exercise 1: error: unfinished.ra:3:1: error: unexpected end of input; expected a name
      unfinished.ra:2:1: note: the statement starts here
  exercise 2: missing: no answer
  exercise 3: missing: no answer
  exercise 4: missing: no answer
  exercise 5: missing: no answer
  exercise 6: missing: no answer
  0 of 6 correct, 0 of 7 points
$all_right
1 of 2 files with every answer correct" "" -- "$relsql" "${grade[@]}" unfinished.ra right.ra
expect "the time limit" 1 "slow.ra
  exercise 1: correct
  exercise 2: error: on suppliers.sql: stopped after the time limit of 0.2 s (--timeout)
  exercise 3: missing: no answer
  exercise 4: missing: no answer
  exercise 5: missing: no answer
  exercise 6: missing: no answer
  1 of 6 correct, 1 of 7 points" "" -- "$relsql" "${grade[@]}" --timeout=0.2 slow.ra
# A second SOURCE is graded on too: a database on which exercise 1's answer
# of wrong.ra is right, and one on which it is wrong.
{ cat suppliers.sql; echo "DELETE FROM S WHERE CITY IN ('London', 'Paris');"; } >other.sql
expect "every SOURCE" 1 "  exercise 1: wrong: on suppliers.sql: 2 rows missing, 2 rows in excess" "" \
  -- bash -c "set -o pipefail; '$relsql' --grade=reference.ra --run=other.sql --run=suppliers.sql --random=0 wrong.ra | grep 'exercise 1'"

# The random databases keep the NOT NULLs and the foreign keys of the first
# SOURCE: the answers below are right only where they hold, and so are
# wrong on the same tables without them.
cat >shape.sql <<'END'
CREATE TABLE S (s TEXT PRIMARY KEY, c TEXT NOT NULL);
CREATE TABLE SP (s TEXT REFERENCES S, p TEXT, c TEXT, PRIMARY KEY (s, p));
INSERT INTO S VALUES ('a', 'x'), ('b', 'y'), ('c', 'x');
INSERT INTO SP VALUES ('a', 'p1', NULL), ('b', 'p2', 'x'), ('c', 'p1', 'z');
END
sed 's/ NOT NULL//; s/ REFERENCES S//' shape.sql >loose.sql
printf '(c): S;\n(s): SP;\n' >shape_reference.ra
printf '(c): REST(S) WHERE c = c;\n(SP.s): SP JOIN S WHERE SP.s = S.s;\n' >shape_answers.ra
expect "random databases keep NOT NULL and foreign keys" 0 "shape_answers.ra
  exercise 1: correct
  exercise 2: correct
  2 of 2 correct, 2 of 2 points" "" -- "$relsql" --grade=shape_reference.ra --run=shape.sql --random=50 shape_answers.ra
expect "random databases without them" 1 "  exercise 1: wrong: on random database 1 of --seed=1: 1 row missing
  exercise 2: wrong: on random database 2 of --seed=1: 2 rows missing" "" \
  -- bash -c "set -o pipefail; '$relsql' --grade=shape_reference.ra --run=loose.sql --random=50 shape_answers.ra | grep 'exercise'"

# A SOURCE of 5000 rows: what relsql runs itself to read and copy it has no
# time limit, the table shows the first 10 rows that differ, and the
# counterexample is one row.
python3 -c "print('CREATE TABLE T (a INT PRIMARY KEY, b INT);')
print('INSERT INTO T VALUES ' + ', '.join('(%d, %d)' % (i, i % 7) for i in range(5000)) + ';')" >big.sql
printf '(a): T;\n' >big_reference.ra
printf '(a): REST(T) WHERE b < 6;\n' >big_answers.ra
expect "a large SOURCE" 1 "big_answers.ra
  exercise 1: wrong: on big.sql: 714 rows missing
      missing:   (6)
      missing:   (13)
      missing:   (20)
      missing:   (27)
      missing:   (34)
      missing:   (41)
      missing:   (48)
      missing:   (55)
      missing:   (62)
      missing:   (69)
      missing:   and 704 more
      counterexample, a database on which it differs and from which no single row can go:
        -- missing here:   (4997)
        CREATE TABLE T (a INT PRIMARY KEY, b INT);
        INSERT INTO T VALUES (4997, 6);
  0 of 1 correct, 0 of 1 points" "" -- "$relsql" --grade=big_reference.ra --run=big.sql --random=0 big_answers.ra

echo "$passed passed, $failures failed"
exit $((failures > 0))
