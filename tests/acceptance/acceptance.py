"""Runs relsql's SQL in one dialect on one engine and compares every
statement's rows with those of a hand-written query.

    acceptance.py --relsql RELSQL --dialect DIALECT --engine ENGINE
                  [--setup SETUP.sql]... [--node-modules DIR] [--with-schema]
                  [--notation NOTATION] CASES.txt
    acceptance.py --relsql RELSQL --through-run [--setup SETUP.sql]... CASES.txt

With --notation, relsql reads the statements in that notation (keywords,
the default, or textbook).

The SETUP.sql scripts make the tables; they run in the order given, on one
database. They and the reference queries of CASES.txt are written for H2 in
Oracle mode (names such as S# without quotes); the engine gets them in its
own form (see tests/engines/engines.py). ENGINE is one of engines.ENGINES;
the engine is started here and stopped at the end, whatever happens.

All statements go through one run of relsql --dialect=DIALECT. Before each one
the input carries the comment "/* case N */", which relsql copies into its
script; the SQL between two such markers is the translation of case N. Any
other comment there is an error report and fails the case. A last marker
closes the cases: what follows it is the report of the empty statement that
the end of the input makes, which belongs to no case.

A case's "refused:" field names dialects whose SQL cannot say the statement
without knowing the fields of the tables: there, without --with-schema,
relsql must write no statement and report an error that names --schema; with
--with-schema the case runs as any other.

With --with-schema, relsql also gets the setup's tables (--schema, the
setup scripts in SQLite's form), and a case fails when a report on standard
error names it that the run without them did not give: the statements are
right, so the checks against the tables must find nothing, but the warning
that the case's "warns:" field starts, which they must give.

With --through-run, relsql runs the statements itself: one run of
relsql --run=SETUP.sql --format=json, where SETUP.sql is the setup scripts in
SQLite's form, one after the other; the input has case N on line N, and the
JSON object of line N gives its SQL and rows, or its error. The references
run on the sqlite engine, with the same setup, and the rows compare as below.

A case passes when relsql's query and the reference return the same set of
rows (column values in order, numbers by value; duplicates and row order do
not matter). The reference must return rows, and where the case names a wrong
reading ("not:"), the reference's rows must differ from that query's:
otherwise the data could not tell a right translation from a wrong one.

The last line is "N passed, M failed"; the exit status is 0 when every case
passed, 1 when any failed (or the engine or relsql could not run), 2 on bad
arguments or a bad case file.
"""

import argparse
import json
import re
import signal
import subprocess
import sys
import tempfile
import time
from decimal import Decimal
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "engines"))
import engines  # noqa: E402

DIALECTS = ("oracle", "standard", "postgresql", "sqlite", "mysql", "duckdb")

# The oracle dialect's script begins with these lines; the others have none.
ORACLE_HEADER = ["", " set echo on"]

MARKER = re.compile(r"/\* case (\d+) \*/")
END = "/* end of cases */"


class CaseFileError(Exception):
    pass


class Case:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.fields = {"ra": "", "sql": "", "not": "", "rows": "", "warns": "", "refused": ""}
        self.translated = None  # relsql's SQL, without the final ";"
        self.answer = None      # with --through-run: the rows relsql gave, as rows() gives them
        self.ran = {}           # what ran on the engine, when it differs from the case's text
        self.problems = []

    ra = property(lambda self: self.fields["ra"])
    sql = property(lambda self: self.fields["sql"])
    not_ = property(lambda self: self.fields["not"])
    rows = property(lambda self: self.fields["rows"])


def read_cases(path, textbook=False):
    """The case file: "case NAME" starts a case; "ra:", "sql:" and "not:" start
    its fields; an indented line continues the field before it (joined with
    one blank); lines that start with "#" and blank lines are skipped."""
    cases, current, field = [], None, None
    for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if not line.strip() or line.startswith("#"):
            continue
        where = f"{path.name}:{number}: "
        if line.startswith("case "):
            current, field = Case(line[5:].strip(), number), None
            cases.append(current)
            continue
        if current is None:
            raise CaseFileError(where + "text before the first case")
        if line[0].isspace():
            if field is None:
                raise CaseFileError(where + "continuation line without a field")
            append(current, field, line.strip())
            continue
        field = line.split(":", 1)[0] if ":" in line else ""
        if field not in current.fields:
            raise CaseFileError(where + "expected ra:, sql:, not:, rows:, warns: or refused:")
        append(current, field, line.split(":", 1)[1].strip())
    for c in cases:
        where = f"{path.name}:{c.line}: case {c.name}: "
        if not c.ra or not (c.sql or c.rows):
            raise CaseFileError(where + "needs ra:, and sql: or rows:")
        try:
            written_rows(c.rows)
        except ValueError as e:
            raise CaseFileError(where + str(e))
        # In the textbook notation ";" also separates a grouping's keys from
        # its aggregates, and a case may assign a name before its statement.
        if not c.ra.endswith(";") or (c.ra.index(";") != len(c.ra) - 1 and not textbook):
            raise CaseFileError(where + 'the statement must end with its only ";"')
        if "/*" in c.ra:
            raise CaseFileError(where + "no comments in statements")
        unknown = set(c.fields["refused"].split()) - set(DIALECTS)
        if unknown:
            raise CaseFileError(where + f"refused: names no dialect: {' '.join(sorted(unknown))}")
    return cases


ROW = re.compile(r"\((?:'(?:[^']|'')*'|[^'()])*\)")


def written_rows(text):
    """The rows a case writes out, "(1, 'a') (2, 'b')", as rows() gives
    rows: numbers as they are, text in quotes."""
    found = ROW.findall(text)
    if "".join(found).replace(" ", "") != text.replace(" ", ""):
        raise ValueError(f"rows: must be rows in brackets, such as (1, 'a') (2, 'b'): {text}")
    return set(found)


def append(case, field, text):
    old = case.fields[field]
    case.fields[field] = text if not old else old if not text else old + " " + text


# ---- relsql's script -----------------------------------------------------------

class ScriptError(Exception):
    pass


def quote_after(line, quote):
    """Which quote (', " or `) is open at the end of the line, given the one
    open at its start (None: none)."""
    for ch in line:
        if quote:
            if ch == quote:
                quote = None  # a doubled quote closes and opens again
        elif ch in "'\"`":
            quote = ch
    return quote


def script_parts(script, dialect):
    """The statements and comments of relsql's script, as (is_comment, text)
    in the order written: a statement as one line (each line break of its
    wrapping stands for a blank), with its ";"; a comment as written.

    A comment starts a line with "/*" and runs to the line that ends with
    "*/". A statement ends with the line that ends with a ";" outside quotes,
    or at an empty line; statements stand between empty lines."""
    lines = script.split("\n")
    if dialect == "oracle":
        if lines[:2] != ORACLE_HEADER:
            raise ScriptError('relsql\'s script does not begin with an empty line and " set echo on"')
        lines = lines[2:]
    parts = []
    kind, current, quote = None, [], None

    def close():
        nonlocal kind, current
        if kind:
            parts.append((kind == "comment", ("\n" if kind == "comment" else " ").join(current)))
        kind, current = None, []

    for line in lines:
        if kind == "comment":
            current.append(line)
            if line.endswith("*/"):
                close()
            continue
        if kind == "statement":
            if line and not (quote is None and line.startswith("/*")):
                current.append(line)
                quote = quote_after(line, quote)
                if quote is None and line.endswith(";"):
                    close()
                continue
            close()
        if not line:
            continue
        current = [line]
        if line.startswith("/*"):
            kind = "comment"
            if len(line) >= 4 and line.endswith("*/"):
                close()
        else:
            kind = "statement"
            quote = quote_after(line, None)
            if quote is None and line.endswith(";"):
                close()
    close()
    return parts


REPORT = re.compile(r"<stdin>:(\d+):\d+: (error|warning): .*")


def translate(relsql, dialect, cases, schema=None, notation="keywords"):
    """Runs relsql once over all statements and gives each case its SQL, or
    its problems. Returns what fails every case, if anything: relsql failed,
    or its script is not one of the dialect. With a schema, relsql runs
    once more without it, and a report only the run with it gives is a
    problem of its case (case N is on line 2N)."""
    text = "".join(f"/* case {i} */\n{c.ra}\n" for i, c in enumerate(cases, 1)) + END + "\n"

    def reports_of(command):
        p = subprocess.run(command, input=text.encode(), capture_output=True, timeout=120)
        if p.returncode != 0:
            raise ScriptError(f"{' '.join(command)} exited with status {p.returncode}: "
                              + p.stderr.decode(errors="replace").strip())
        return p, [line for line in p.stderr.decode(errors="replace").splitlines() if REPORT.fullmatch(line)]

    command = [relsql, f"--dialect={dialect}"] + ([f"--notation={notation}"] if notation != "keywords" else [])
    try:
        p, reports = reports_of(command + ([f"--schema={schema}"] if schema else []))
        parts = script_parts(p.stdout.decode(errors="replace"), dialect)
        if schema:
            without = set(reports_of(command)[1])
            warned = set()
            for line in reports:
                number = int(REPORT.fullmatch(line).group(1))
                if line not in without and number % 2 == 0 and 1 <= number // 2 <= len(cases):
                    case = cases[number // 2 - 1]
                    if case.fields["warns"] and f"warning: {case.fields['warns']}" in line:
                        warned.add(case.name)
                    else:
                        case.problems.append(f"relsql reported against the tables: {line}")
            for c in cases:
                if c.fields["warns"] and c.name not in warned:
                    c.problems.append(f"relsql gave no warning against the tables: {c.fields['warns']}")
    except (ScriptError, OSError, subprocess.TimeoutExpired) as e:
        return str(e)

    # Case number -> the statements and the comments that follow its marker;
    # 0 collects whatever comes before the first marker.
    statements, comments = {}, {}
    current, ended = 0, False
    for is_comment, part in parts:
        if not is_comment:
            statements.setdefault(current, []).append(part)
        elif part == END:
            ended = True
            break
        elif MARKER.fullmatch(part):
            current = int(MARKER.fullmatch(part).group(1))
        else:
            comments.setdefault(current, []).append(part)
    if 0 in statements or 0 in comments:
        return f"relsql wrote before the first case: {statements.get(0, []) + comments.get(0, [])}"
    if not ended:
        return "relsql's script stops before the end of the cases"

    for i, c in enumerate(cases, 1):
        found = statements.get(i, [])
        if not schema and dialect in c.fields["refused"].split():
            # Without the tables relsql cannot write it in this dialect: it
            # must say so, and that the tables would tell it what it needs.
            said = comments.get(i, [])
            if found or not any("ERROR" in comment and "--schema" in comment for comment in said):
                c.problems.append(f"relsql does not refuse the statement without the tables, naming --schema: "
                                  f"{found + said}")
            continue
        c.problems += [f"relsql reported {comment}" for comment in comments.get(i, [])]
        if len(found) != 1:
            c.problems.append(f"relsql gave {len(found)} statements instead of one"
                              + (f": {found}" if found else ""))
        elif not found[0].endswith(";"):
            c.problems.append(f'relsql\'s statement does not end with ";": {found[0]}')
        else:
            c.translated = found[0][:-1]
    return None


def through_run(relsql, setup, cases, notation="keywords"):
    """Runs the statements, one a line, through one run of relsql
    --run=SETUP --format=json and gives each case its SQL and rows, or its
    problems. Returns what fails every case, if anything."""
    text = "".join(c.ra + "\n" for c in cases)
    command = [relsql, f"--run={setup}", "--format=json"] + ([f"--notation={notation}"] if notation != "keywords" else [])
    try:
        p = subprocess.run(command, input=text.encode(), capture_output=True, timeout=120)
        if p.returncode not in (0, 1):
            raise ScriptError(f"{' '.join(command)} exited with status {p.returncode}: "
                              + p.stderr.decode(errors="replace").strip())
        answers = {}
        for line in p.stdout.decode(errors="replace").splitlines():
            try:
                answer = json.loads(line, parse_float=Decimal)
            except ValueError:
                raise ScriptError(f"relsql wrote a line that is not JSON: {line[:200]!r}")
            number = answer.get("line")
            if not isinstance(number, int) or not 1 <= number <= len(cases) or number in answers:
                raise ScriptError(f"relsql's answer belongs to no case, or to one answered before: {line[:200]}")
            answers[number] = answer
    except (ScriptError, OSError, subprocess.TimeoutExpired) as e:
        return str(e)
    failed = any("error" in a for a in answers.values())
    if p.returncode != int(failed):
        return f"relsql exited with status {p.returncode}, but {'some' if failed else 'no'} statement failed"

    for i, c in enumerate(cases, 1):
        a = answers.get(i)
        if a is None:
            c.problems.append("relsql gave no answer for the statement")
            continue
        if a.get("ra") != c.ra:
            c.problems.append(f"relsql's answer for line {i} is for another statement: {a.get('ra')!r}")
            continue
        if isinstance(a.get("sql"), str):
            c.translated = a["sql"]
        if "error" in a:
            c.problems.append(("SQLite rejects relsql's SQL: " if "sql" in a else "relsql reported ") + a["error"])
        elif not isinstance(a.get("rows"), list) or not isinstance(a.get("columns"), list):
            c.problems.append(f"relsql's answer has no columns and rows: {a}")
        else:
            c.answer = {"(" + ", ".join(value(v) for v in row) + ")" for row in a["rows"]}
    return None


def setup_script(db, scripts):
    """The setup scripts as one, in the engine's form."""
    return "".join(db.form(s) + ";\n" for _, script in scripts for s in engines.statements(script))


# ---- rows -----------------------------------------------------------------------

def value(v):
    """A value as the rows compare it: numbers by value whatever their type
    (12, 12.0 and Decimal('12.0') agree), text in quotes."""
    if v is None:
        return "NULL"
    if isinstance(v, bool):
        v = int(v)
    if isinstance(v, (int, float, Decimal)):
        d = Decimal(repr(v)) if isinstance(v, float) else Decimal(v)
        if d == d.to_integral_value():
            return str(int(d))
        return format(d.normalize(), "f")
    if isinstance(v, (bytes, bytearray)):
        v = v.decode(errors="replace")
    return "'" + str(v) + "'"


def rows(db, sql):
    """The rows of a query as a set; each row is its values in column order."""
    return {"(" + ", ".join(value(v) for v in row) + ")" for row in db.query(sql)}


def shown(row_set):
    return "[" + ", ".join(sorted(row_set)) + "]"


def check(db, c):
    try:
        reference, wrong = db.form(c.sql), db.form(c.not_)
    except ValueError as e:
        c.problems.append(f"the reference cannot be given to {db.name}: {e}")
        return
    if reference != c.sql:
        c.ran["reference"] = reference
    if wrong != c.not_:
        c.ran["not"] = wrong
    expected = written_rows(c.rows)
    if c.sql:
        try:
            answer = rows(db, reference)
        except engines.EngineError as e:
            c.problems.append(f"the reference query fails: {e}")
            return
        if c.rows and answer != expected:
            c.problems.append(f"the reference's rows {shown(answer)} are not those written out: {shown(expected)}")
        expected = answer
    if not expected:
        c.problems.append("the reference query returns no rows, so the case cannot fail")
    if c.not_:
        try:
            if rows(db, wrong) == expected:
                c.problems.append(f"the wrong reading (not:) returns the same rows as the reference: "
                                  f"{shown(expected)}")
        except engines.EngineError as e:
            c.problems.append(f"the wrong reading (not:) fails: {e}")
    if c.answer is not None:  # relsql ran it itself
        actual = c.answer
    elif c.translated is None:  # relsql failed as a whole
        return
    else:
        try:
            actual = rows(db, c.translated)
        except engines.EngineError as e:
            c.problems.append(f"{db.name} rejects relsql's SQL: {e}")
            c.problems.append(f"expected rows: {shown(expected)}")
            return
    if actual != expected:
        c.problems.append("rows differ")
        c.problems.append(f"relsql's rows:   {shown(actual)}")
        c.problems.append(f"reference rows:  {shown(expected)}")


def report(c):
    print(f"FAIL {c.name} (line {c.line})")
    print(f"  statement: {c.ra}")
    print(f"  relsql:    {c.translated if c.translated is not None else '-'}")
    if c.sql:
        print(f"  reference: {c.sql}")
    if c.rows:
        print(f"  rows:      {c.rows}")
    if "reference" in c.ran:
        print(f"    as run:  {c.ran['reference']}")
    if c.not_:
        print(f"  not:       {c.not_}")
        if "not" in c.ran:
            print(f"    as run:  {c.ran['not']}")
    for p in c.problems:
        print("  " + p.replace("\n", "\n  "))
    print()


# ---- the run ----------------------------------------------------------------------

# A run stops itself after this long, stopping its engine, before ctest's
# limit for the test (600 s) kills it and leaves the engine's folder behind.
TIME_LIMIT = 500


def stop_on_signal(signum, frame):
    # Unwinds like an error, so that the engine is stopped on the way out.
    if signum == signal.SIGALRM:
        print(f"stopped after {TIME_LIMIT} s", flush=True)
    raise SystemExit(128 + signum)


def limit_time():
    """Has a termination, a hang-up or TIME_LIMIT seconds end the run as an
    error does, so that the engine is stopped on the way out."""
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGALRM):
        signal.signal(sig, stop_on_signal)
    signal.alarm(TIME_LIMIT)


def run(main):
    """Exits with the status main() returns; an interrupt exits as SIGINT
    does, after the engine has been stopped on the way out."""
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(128 + signal.SIGINT)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--relsql", required=True)
    parser.add_argument("--dialect", choices=DIALECTS)
    parser.add_argument("--engine", choices=engines.ENGINES)
    parser.add_argument("--through-run", action="store_true",
                        help="relsql runs the statements itself (--run), in the sqlite dialect")
    parser.add_argument("--setup", action="append", default=[], type=Path)
    parser.add_argument("--node-modules", type=Path, help="where the npm package @duckdb/node-api is")
    parser.add_argument("--with-schema", action="store_true",
                        help="relsql checks the statements against the setup's tables (--schema)")
    parser.add_argument("--notation", choices=("keywords", "textbook"), default="keywords")
    parser.add_argument("cases", type=Path)
    args = parser.parse_args()
    if args.through_run:
        if args.dialect not in (None, "sqlite") or args.engine not in (None, "sqlite"):
            parser.error("--through-run runs the sqlite dialect on the sqlite engine")
        args.dialect = args.engine = "sqlite"
    elif args.dialect is None or args.engine is None:
        parser.error("--dialect and --engine are required")
    limit_time()
    started = time.monotonic()

    try:
        cases = read_cases(args.cases, args.notation == "textbook")
        scripts = [(path, path.read_text(encoding="utf-8")) for path in args.setup]
    except (CaseFileError, OSError) as e:
        print(e, file=sys.stderr)
        return 2
    if not cases:
        print(f"{args.cases}: no cases", file=sys.stderr)
        return 2
    db = engines.make(args.engine, args.node_modules)
    if args.through_run:
        with tempfile.TemporaryDirectory(prefix="relsql-acceptance-") as d:
            setup = Path(d) / "setup.sql"
            setup.write_text(setup_script(db, scripts), encoding="utf-8")
            failing_all = through_run(args.relsql, setup, cases, args.notation)
    elif args.with_schema:
        with tempfile.TemporaryDirectory(prefix="relsql-acceptance-") as d:
            schema = Path(d) / "schema.sql"
            schema.write_text(setup_script(engines.make("sqlite"), scripts), encoding="utf-8")
            failing_all = translate(args.relsql, args.dialect, cases, schema, args.notation)
    else:
        failing_all = translate(args.relsql, args.dialect, cases, notation=args.notation)

    try:
        with db:
            print(f"dialect {args.dialect}{' through relsql --run' if args.through_run else ''} on {db.version}")
            for path, script in scripts:
                for statement in engines.statements(script):
                    sql = db.form(statement)
                    try:
                        db.execute(sql)
                    except engines.EngineError as e:
                        print(f"setting up the database from {path} failed: {e}\n  statement: {sql}")
                        print(f"0 passed, {len(cases)} failed")
                        return 1
            for c in cases:
                if not c.problems:
                    check(db, c)
    except engines.StartError as e:
        print(f"{db.name or args.engine} could not be started: {e}")
        print(f"0 passed, {len(cases)} failed")
        return 1

    for c in cases:
        if c.problems:
            report(c)
    failed = len(cases) if failing_all else sum(1 for c in cases if c.problems)
    if failing_all:
        print(f"FAIL every case: {failing_all}")
    print(f"{len(cases)} cases in {time.monotonic() - started:.1f} s")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    run(main)
