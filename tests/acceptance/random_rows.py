"""The property test of random statements: in one plain dialect on one
engine, each statement's SQL gives the rows the statement means, and the
tables (--schema) take nothing away from a statement that runs.

    random_rows.py --relsql RELSQL --dialect DIALECT --engine ENGINE
                   [--node-modules DIR] [--count N] [--seed S] [--show N]
                   --setup SETUP.sql [--setup SETUP.sql]...

The statements and the rows they mean come from random_algebra.py, over the
tables of the SETUP scripts (H2-Oracle form), which are made on the engine.
relsql translates all of them twice, with --format=json: without the tables,
and with them (--schema, the setup in SQLite's form). For each statement:

  without --schema  relsql writes SQL, the engine runs it, and its rows are
                    the reference's (as a set of rows, by position, numbers
                    by value; a row twice is wrong too);
  with --schema     either relsql reports an error, and the SQL written
                    without the tables fails on the engine or gives other
                    rows than the reference; or it writes SQL (warnings
                    allowed) whose rows are the reference's.

Where a derived table would hold two columns of one name (random_algebra.py
marks such statements), H2 and MariaDB refuse the SQL, and without the
tables relsql cannot tell the columns apart: on those engines the statement
is not checked without --schema, and is counted apart; with --schema it is
checked as every other one.

Each direction's counts are printed, each failure with its statement, SQL
and what the engine said or which rows differ (--show of each direction, 25
by default). The last line is "N passed, M failed", the checks of both
directions together (those not checked are neither); the exit status is 0
when none failed.
"""

import argparse
import json
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "engines"))
import acceptance  # noqa: E402
import engines  # noqa: E402
import random_algebra  # noqa: E402

REFUSE_NAMES_TWICE = ("h2", "h2-oracle", "mariadb")


def corpus(statements):
    """The input for relsql, one statement after another, and the line each
    starts on."""
    lines, text = [], []
    line = 1
    for s in statements:
        lines.append(line)
        text.append(s + "\n")
        line += s.count("\n") + 1
    return "".join(text), lines


def translate(relsql, dialect, text, lines, schema=None):
    """relsql's JSON object of each statement, by its first line."""
    command = [relsql, f"--dialect={dialect}", "--format=json", "-q"]
    if schema:
        command.append(f"--schema={schema}")
    p = subprocess.run(command, input=text, capture_output=True, text=True, timeout=300)
    if p.returncode not in (0, 1) or not p.stdout:
        raise RuntimeError(f"relsql exited {p.returncode}: {p.stderr[-2000:]}")
    by_line = {}
    for out in p.stdout.splitlines():
        v = json.loads(out)
        by_line.setdefault(v["line"], v)
    return [by_line.get(n) for n in lines]


def errors_of(v):
    if v is None:
        return ["relsql gave no statement here"]
    found = [d["message"] for d in v["diagnostics"] if d["severity"] == "error"]
    if v["sql"] is None and not found:
        found.append("relsql wrote no SQL")
    return found


def outcome(db, sql, reference):
    """None when the SQL gives the reference's rows, else what differs."""
    try:
        got = [tuple(acceptance.value(x) for x in row) for row in db.query(sql)]
    except engines.EngineError as e:
        return f"{db.name}: {e}"
    got_set = set(got)
    if got_set == reference and len(got) == len(got_set):
        return None
    def shown(rows):
        return ", ".join("(" + ", ".join(r) + ")" for r in sorted(rows)[:4]) + (" ..." if len(rows) > 4 else "")
    parts = []
    got_width = {len(row) for row in got_set}
    width = {len(row) for row in reference}
    if got_width and width and got_width != width:
        parts.append(f"{min(got_width)} columns, not {min(width)}")
    if len(got) != len(got_set):
        parts.append(f"{len(got) - len(got_set)} rows twice")
    if got_set - reference:
        parts.append(f"{len(got_set - reference)} rows too many: {shown(got_set - reference)}")
    if reference - got_set:
        parts.append(f"{len(reference - got_set)} rows missing: {shown(reference - got_set)}")
    return "; ".join(parts)


class Tally:
    def __init__(self, name, show):
        self.name, self.show = name, show
        self.counts, self.failed = {}, 0

    def count(self, what):
        self.counts[what] = self.counts.get(what, 0) + 1

    def fail(self, statement, sql, why):
        self.failed += 1
        if self.failed <= self.show:
            print(f"FAIL {self.name}: {statement}\n  sql: {sql}\n  {why}")

    def summary(self):
        shown = ", ".join(f"{n} {w}" for w, n in self.counts.items())
        more = f" ({self.failed - self.show} failures not shown)" if self.failed > self.show else ""
        return f"{self.name}: {shown or 'nothing'}, {self.failed} failed{more}"


def check(db, statement, expr, plain, checked, tallies, refuses_names_twice):
    """Both directions of one statement; plain and checked are relsql's
    objects without and with the tables."""
    without, with_tables = tallies
    reference = {tuple(acceptance.value(x) for x in row) for row in expr.rows}
    plain_errors = errors_of(plain)
    plain_sql = plain["sql"] if plain else None
    plain_wrong = "; ".join(plain_errors) if plain_errors else outcome(db, plain_sql, reference)
    if expr.twice and refuses_names_twice:
        without.count("not checked (a name twice in a derived table)")
    elif plain_wrong:
        without.fail(statement, plain_sql, plain_wrong)
    else:
        without.count("passed")

    checked_errors = errors_of(checked)
    if checked_errors:
        if plain_wrong:
            with_tables.count("passed (an error, where the SQL without the tables fails)")
        else:
            with_tables.fail(statement, checked["sql"] if checked else None,
                             "error with --schema, though the SQL without it gives the reference's rows: "
                             + "; ".join(checked_errors))
        return
    wrong = outcome(db, checked["sql"], reference)
    if wrong:
        with_tables.fail(statement, checked["sql"], wrong)
    else:
        with_tables.count("passed")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--relsql", required=True)
    parser.add_argument("--dialect", required=True, choices=acceptance.DIALECTS)
    parser.add_argument("--engine", required=True, choices=engines.ENGINES)
    parser.add_argument("--node-modules", type=Path)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--show", type=int, default=25, help="failures shown of each direction")
    parser.add_argument("--setup", action="append", required=True, type=Path)
    args = parser.parse_args()
    acceptance.limit_time()
    started = time.monotonic()

    scripts = [p.read_text(encoding="utf-8") for p in args.setup]
    generator = random_algebra.Generator(random_algebra.load_tables(scripts), args.seed)
    made = [generator.statement() for _ in range(args.count)]
    text, lines = corpus([s for s, _ in made])
    with tempfile.TemporaryDirectory(prefix="relsql-rows-") as d:
        schema = Path(d) / "schema.sql"
        schema.write_text(acceptance.setup_script(engines.make("sqlite"), [(str(p), s) for p, s in zip(args.setup, scripts)]),
                          encoding="utf-8")
        plain = translate(args.relsql, args.dialect, text, lines)
        checked = translate(args.relsql, args.dialect, text, lines, schema)

    db = engines.make(args.engine, args.node_modules)
    tallies = (Tally("without --schema", args.show), Tally("with --schema", args.show))
    try:
        with db:
            print(f"dialect {args.dialect} on {db.version}: {len(made)} statements, seed {args.seed}")
            for script in scripts:
                for statement in engines.statements(script):
                    db.execute(db.form(statement))
            for (statement, expr), p, c in zip(made, plain, checked):
                check(db, statement, expr, p, c, tallies, args.engine in REFUSE_NAMES_TWICE)
    except engines.StartError as e:
        print(f"{db.name or args.engine} could not be started: {e}")
        print(f"0 passed, {2 * len(made)} failed")
        return 1
    for t in tallies:
        print(t.summary())
    failed = sum(t.failed for t in tallies)
    passed = sum(n for t in tallies for what, n in t.counts.items() if what.startswith("passed"))
    print(f"{len(made)} statements in {time.monotonic() - started:.1f} s")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    acceptance.run(main)
