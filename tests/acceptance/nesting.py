"""Deeply nested statements in one dialect on one engine: restrictions,
projections, set operations nested to the left and to the right, and all
of them mixed, at every depth given. Each must return the rows worked out
here, by set algebra over the tables' rows as the engine returns them. With
--limit L, the levels of queries the engine takes at most, relsql may
report a statement instead of translating it, but only one of more than L
levels; a statement it translates must give its rows however deep it is.

    nesting.py --relsql RELSQL --dialect DIALECT --engine ENGINE
               [--limit LEVELS] [--shapes NAME,...] [--node-modules DIR]
               --setup SETUP.sql DEPTH...

The tables are those of examples/suppliers.sql. The last line is "N passed,
M failed"; the exit status is 0 when every statement passed.
"""

import argparse
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "engines"))
import acceptance  # noqa: E402
import engines  # noqa: E402

SET_OPERATORS = {
    "UNION": lambda a, b: a | b,
    "INTERSECT": lambda a, b: a & b,
    "MINUS": lambda a, b: a - b,
}


def chain(levels, start, step):
    """The statement and its rows after `levels` steps from start; a step
    makes (text, rows, level) the next pair."""
    text, rows = start
    for level in range(levels):
        text, rows = step(text, rows, level)
    return text, rows


def shapes(levels, t):
    """(name, statement, rows) of every shape at that depth; t holds the
    tables' rows as sets of tuples."""
    s_cities, p_cities = {(c,) for (_, _, _, c) in t["S"]}, {(c,) for (*_, c) in t["P"]}
    operators = list(SET_OPERATORS)

    def restriction(text, rows, level):
        if level % 2:
            return f"REST({text}) WHERE STATUS > 10", {r for r in rows if r[2] > 10}
        return f"REST({text}) WHERE CITY <> 'Paris'", {r for r in rows if r[3] != "Paris"}

    def projection(text, rows, level):  # the order of the fields turns at every level
        return f"({'S#, CITY' if level % 2 else 'CITY, S#'}): ({text})", {(b, a) for (a, b) in rows}

    def right(text, rows, level):
        op = operators[level % 3]
        cities = s_cities if level % 2 else p_cities
        return f"(CITY): {'S' if level % 2 else 'P'} {op} ({text})", SET_OPERATORS[op](cities, rows)

    def left(text, rows, level):
        op = operators[level % 3]
        cities = s_cities if level % 2 else p_cities
        return f"({text}) {op} (CITY): {'S' if level % 2 else 'P'}", SET_OPERATORS[op](rows, cities)

    def mixed(text, rows, level):
        city = ("London", "Paris", "Athens")[level % 3]
        return (f"(CITY): REST((({text}) UNION (CITY): P)) WHERE CITY <> '{city}'",
                {r for r in rows | p_cities if r[0] != city})

    pairs = {(a, d) for (a, _, _, d) in t["S"]}
    return [
        ("restrictions", *chain(levels, ("S", set(t["S"])), restriction)),
        ("projections", *chain(levels, ("(S#, CITY): S", pairs), projection)),
        ("set operations to the right", *chain(levels, ("(CITY): S", s_cities), right)),
        ("set operations to the left", *chain(levels, ("(CITY): S", s_cities), left)),
        ("mixed", *chain(levels, ("(CITY): S", s_cities), mixed)),
    ]


def as_rows(tuples):
    return {"(" + ", ".join(acceptance.value(v) for v in row) + ")" for row in tuples}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--relsql", required=True)
    parser.add_argument("--dialect", required=True, choices=acceptance.DIALECTS)
    parser.add_argument("--engine", required=True, choices=engines.ENGINES)
    parser.add_argument("--limit", type=int, help="the deepest nesting the dialect translates")
    parser.add_argument("--node-modules", type=Path)
    parser.add_argument("--setup", type=Path, required=True)
    parser.add_argument("--shapes", help="the shapes to run, by name, separated by commas (default: all)")
    parser.add_argument("depths", type=int, nargs="+")
    args = parser.parse_args()
    acceptance.limit_time()
    failed = passed = 0
    db = engines.make(args.engine, args.node_modules)
    try:
        with db:
            for statement in engines.statements(args.setup.read_text()):
                db.execute(db.form(statement))
            tables = {name: set(db.query(db.form(f"SELECT * FROM {name}"))) for name in ("S", "P")}
            print(f"dialect {args.dialect} on {db.version}")
            for depth in args.depths:
                for name, ra, rows in shapes(depth, tables):
                    if args.shapes and name not in args.shapes.split(","):
                        continue
                    case = acceptance.Case(f"{name}, {depth} levels", 0)
                    case.fields["ra"] = ra + ";"
                    problem = acceptance.translate(args.relsql, args.dialect, [case])
                    reported = any("would nest queries" in p for p in case.problems)
                    if problem is None and reported:
                        if args.limit is None or depth <= args.limit:
                            problem = f"reported at {depth} levels: {case.problems}"
                    elif problem is None:
                        problem = "; ".join(case.problems)
                        if not problem:
                            started = time.monotonic()
                            try:
                                answer = acceptance.rows(db, case.translated)
                                if answer != as_rows(rows):
                                    problem = (f"gives {acceptance.shown(answer)}, "
                                               f"not {acceptance.shown(as_rows(rows))}")
                            except engines.EngineError as e:
                                problem = str(e).splitlines()[0]
                            print(f"  {case.name}: {time.monotonic() - started:.2f} s")
                    if problem:
                        failed += 1
                        print(f"FAIL {case.name}\n  {ra[:300]}\n  {problem[:500]}")
                    else:
                        passed += 1
    except engines.StartError as e:
        print(f"{db.name or args.engine} could not be started: {e}")
        return 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    acceptance.run(main)
