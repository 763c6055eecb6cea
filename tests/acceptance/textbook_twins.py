"""Random statements of the textbook notation, each the twin of a random
statement of the keyword language: the same operators, so the same rows.

    textbook_twins.py --relsql RELSQL --dialect DIALECT --engine ENGINE
                      [--node-modules DIR] [--count N] [--seed S] [--show N]
                      --setup SETUP.sql [--setup SETUP.sql]...
    textbook_twins.py --relsql RELSQL --print [--count N] [--seed S] --setup SETUP.sql...

The keyword statements and the rows they mean come from random_algebra.py;
relsql reads each one (--format=json) and its operator tree is written out
again in the textbook notation: REST and WHERE as σ, a projection's list as
π (an alias as →), an alias as ρ, JOIN ... WHERE of two operands as
⨝_{...} (of more, σ over their product), TIMES, DIVIDEBY, UNION, INTERSECT
and MINUS as ×, ÷, ∪, ∩ and −, every operand of a binary operator that is
one itself in brackets. A qualifier names a relation or a ρ whose fields
reach the name unchanged; where the keyword language lets it name a field of
a derived table (a projection over brackets), the twin leaves it out, as
random_algebra.py writes such a name only where it is the only one. In the
oracle dialect, which writes names as they are, the statements give no alias
that an engine treats as a keyword.

With --print the twins are printed, each after its keyword statement and
with the rows it means, and relsql must read every one without an error.
Otherwise relsql translates the twins (--notation=textbook --format=json) in
DIALECT, ENGINE runs their SQL, and each twin must give its keyword
statement's rows, as random_rows.py checks them. The last line is
"N passed, M failed"; the exit status is 0 when none failed.
"""

import argparse
import json
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "engines"))
import acceptance  # noqa: E402
import engines  # noqa: E402
import random_algebra  # noqa: E402
import random_rows  # noqa: E402

BINARY = {"product": "×", "division": "÷", "union": "∪", "intersect": "∩", "minus": "−"}


def scope(node):
    """The names that qualify the fields of a node's result."""
    if "alias" in node:
        return {node["alias"]}
    if node["op"] == "relation":
        return {node["name"]}
    if node["op"] in ("restriction", "join", "product"):
        return set().union(*(scope(c) for c in node["children"]))
    return set()  # a projection's, a set operation's and a division's fields have none


def field(name, names):
    """A field's name as the twin writes it over a result qualified by names."""
    qualifier, dot, last = name.rpartition(".")
    return name if not dot or qualifier in names else last


def operand(node):
    """A binary operator's operand: in brackets if it is a binary one too."""
    text = twin(node)
    binary = node["op"] in BINARY or (node["op"] == "join" and len(node["children"]) == 2)
    return f"({text})" if binary and "alias" not in node else text


def twin(node):
    """A keyword statement's tree as a statement of the textbook notation."""
    op, children = node["op"], node["children"]
    if op == "relation":
        text = node["name"]
    elif op == "restriction":
        text = f"σ {node['condition']} ({twin(children[0])})"
    elif op == "projection":
        names = scope(children[0])
        items = []
        for item in node["items"]:
            name, _, alias = item.partition(" ")
            alias = alias.strip()
            items.append(field(name, names) + (f" → {alias}" if alias else ""))
        text = f"π {', '.join(items)} ({twin(children[0])})"
    elif op == "join" and len(children) == 2:
        text = f"{operand(children[0])} ⨝_{{{node['condition']}}} {operand(children[1])}"
    elif op == "join":
        text = f"σ {node['condition']} ({' × '.join(operand(c) for c in children)})"
    else:
        text = f" {BINARY[op]} ".join(operand(c) for c in children)
    return f"ρ {node['alias']} ({text})" if "alias" in node else text


def aliases(dialect):
    """The aliases the statements give: the oracle dialect writes names as
    they are, so there none that an engine treats as a keyword (H2 in Oracle
    mode reserves SECOND)."""
    if dialect != "oracle":
        return random_algebra.ALIASES
    keywords = Path(__file__).resolve().parent.parent / "engines" / "keywords.txt"
    words = {w.strip() for w in keywords.read_text().splitlines() if w and not w.startswith("#")}
    return tuple(a for a in random_algebra.ALIASES if a not in words)


def trees(relsql, statements, options=()):
    """relsql's JSON object of each statement, one statement a line."""
    text = "".join(s.replace("\n", " ") + "\n" for s in statements)
    p = subprocess.run([relsql, "--format=json", "-q", *options], input=text, capture_output=True, text=True,
                       timeout=300)
    if p.returncode not in (0, 1):
        raise RuntimeError(f"relsql exited {p.returncode}: {p.stderr[-2000:]}")
    by_line = {}
    for out in p.stdout.splitlines():
        v = json.loads(out)
        by_line.setdefault(v["line"], v)
    return [by_line.get(n) for n in range(1, len(statements) + 1)]


def twins(relsql, made):
    """The textbook twin of each keyword statement, or None where relsql
    gives it no tree."""
    return [twin(v["tree"]) + ";" if v and v["tree"] else None for v in trees(relsql, [s for s, _ in made])]


def print_twins(relsql, made):
    written = twins(relsql, made)
    read = trees(relsql, [t or ";" for t in written], ["--notation=textbook"])
    failed = 0
    for (statement, expr), t, v in zip(made, written, read):
        errors = random_rows.errors_of(v) if t else ["no tree of the keyword statement"]
        errors = [e for e in errors if e != "relsql wrote no SQL"]  # the SQL comes from the tree's writer
        print(f"{statement.strip()}\n  {t}\n  -- {len(expr.rows)} rows")
        if errors:
            failed += 1
            print("  FAIL " + "; ".join(errors))
    print(f"{len(made) - failed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--relsql", required=True)
    parser.add_argument("--dialect", choices=acceptance.DIALECTS)
    parser.add_argument("--engine", choices=engines.ENGINES)
    parser.add_argument("--node-modules", type=Path)
    parser.add_argument("--print", action="store_true", help="print the twins, and check that relsql reads them")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--show", type=int, default=25, help="failures shown")
    parser.add_argument("--setup", action="append", required=True, type=Path)
    args = parser.parse_args()
    if not args.print and (args.dialect is None or args.engine is None):
        parser.error("--dialect and --engine are required, unless --print")
    acceptance.limit_time()
    started = time.monotonic()

    scripts = [p.read_text(encoding="utf-8") for p in args.setup]
    generator = random_algebra.Generator(random_algebra.load_tables(scripts), args.seed, aliases(args.dialect))
    made = [generator.statement() for _ in range(args.count)]
    if args.print:
        return print_twins(args.relsql, made)
    written = twins(args.relsql, made)
    translated = trees(args.relsql, [t or ";" for t in written], [f"--dialect={args.dialect}", "--notation=textbook"])

    db = engines.make(args.engine, args.node_modules)
    tally = random_rows.Tally("twins", args.show)
    try:
        with db:
            print(f"dialect {args.dialect} on {db.version}: {len(made)} twins, seed {args.seed}")
            for script in scripts:
                for statement in engines.statements(script):
                    db.execute(db.form(statement))
            for (statement, expr), t, v in zip(made, written, translated):
                reference = {tuple(acceptance.value(x) for x in row) for row in expr.rows}
                errors = random_rows.errors_of(v) if t else ["no tree of the keyword statement"]
                wrong = "; ".join(errors) if errors else random_rows.outcome(db, v["sql"], reference)
                if expr.twice and args.engine in random_rows.REFUSE_NAMES_TWICE:
                    tally.count("not checked (a name twice in a derived table)")
                elif wrong:
                    tally.fail(f"{statement.strip()}\n  twin: {t}", v["sql"] if v else None, wrong)
                else:
                    tally.count("passed")
    except engines.StartError as e:
        print(f"{db.name or args.engine} could not be started: {e}")
        print(f"0 passed, {len(made)} failed")
        return 1
    print(tally.summary())
    print(f"{len(made)} twins in {time.monotonic() - started:.1f} s")
    print(f"{tally.counts.get('passed', 0)} passed, {tally.failed} failed")
    return 1 if tally.failed else 0


if __name__ == "__main__":
    acceptance.run(main)
