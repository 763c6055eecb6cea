"""Runs bench/gen's random statements, checked against their tables, in one
dialect on one engine: every statement that relsql translates without a
report must run there.

    random_statements.py --relsql RELSQL --dialect DIALECT --engine ENGINE
                         [--node-modules DIR] [--count N] [--seed S] GEN

GEN is bench/gen; its tables (the relations of the corpora, numbers as INT
and the rest as text) are made on the engine with a few rows each, and
relsql gets them too (--schema, in SQLite's form). A statement with a report
(bench/gen writes two malformed statements in a hundred on purpose) is left
out; the others must run. So that the check cannot pass by relsql refusing
what it should translate, at least nineteen in twenty statements must be
run (about 49 in 50 are: bench/gen's mistakes are the rest).

The last line is "N passed, M failed"; the exit status is 0 when every
statement run passed.
"""

import argparse
import importlib.util
import io
import json
import subprocess
import sys
import tempfile
import time
from importlib.machinery import SourceFileLoader
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "engines"))
import acceptance  # noqa: E402
import engines  # noqa: E402

ROWS = 3  # of each table


def load_gen(path):
    loader = SourceFileLoader("gen", str(path))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("gen", loader))
    loader.exec_module(module)
    return module


def tables_script(gen):
    """The corpora's tables, written for H2 in Oracle mode, with ROWS rows
    each: numbers from the range the corpus compares with, texts from its
    values."""
    lines = []
    for name, fields in gen.SCHEMA.items():
        types = ", ".join(f"{f} {'INT' if f in gen.NUMBERS else 'VARCHAR(20)'}" for f in fields)
        lines.append(f"CREATE TABLE {name} ({types});")
        for k in range(ROWS):
            values = []
            for f in fields:
                if f in gen.NUMBERS:
                    lo, hi = gen.NUMBERS[f]
                    values.append(str(lo + k * (hi - lo) // ROWS))
                else:
                    texts = gen.TEXT_VALUES.get(f, gen.TEXT_VALUES["CITY"])
                    values.append("'" + texts[k % len(texts)] + "'")
            lines.append(f"INSERT INTO {name} VALUES ({', '.join(values)});")
    return "\n".join(lines) + "\n"


def translate(relsql, dialect, statements, schema):
    """relsql's JSON objects of the statements, one a statement."""
    p = subprocess.run([relsql, f"--dialect={dialect}", f"--schema={schema}", "--format=json"],
                       input=statements, capture_output=True, text=True, timeout=300)
    if p.returncode not in (0, 1) or not p.stdout:
        raise RuntimeError(f"relsql exited {p.returncode}: {p.stderr[-2000:]}")
    return [json.loads(line) for line in p.stdout.splitlines()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--relsql", required=True)
    parser.add_argument("--dialect", required=True, choices=acceptance.DIALECTS)
    parser.add_argument("--engine", required=True, choices=engines.ENGINES)
    parser.add_argument("--node-modules", type=Path)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("gen", type=Path)
    args = parser.parse_args()
    acceptance.limit_time()
    started = time.monotonic()

    gen = load_gen(args.gen)
    corpus = io.StringIO()
    gen.Corpus(args.seed).mixed(args.count, corpus)
    setup = tables_script(gen)
    with tempfile.TemporaryDirectory(prefix="relsql-random-") as d:
        schema = Path(d) / "schema.sql"
        schema.write_text(acceptance.setup_script(engines.make("sqlite"), [("tables", setup)]), encoding="utf-8")
        values = translate(args.relsql, args.dialect, corpus.getvalue(), schema)
    chosen = [v for v in values if v["sql"] and not v["diagnostics"]]

    db = engines.make(args.engine, args.node_modules)
    failures = []
    try:
        with db:
            print(f"dialect {args.dialect} on {db.version}: {len(chosen)} of {len(values)} statements run")
            for statement in engines.statements(setup):
                db.execute(db.form(statement))
            for v in chosen:
                try:
                    db.query(v["sql"])
                except engines.EngineError as e:
                    failures.append(v)
                    print(f"FAIL line {v['line']}: {v['ra']}\n  sql: {v['sql']}\n  {db.name}: {e}")
    except engines.StartError as e:
        print(f"{db.name or args.engine} could not be started: {e}")
        print(f"0 passed, {len(chosen)} failed")
        return 1
    if len(chosen) * 20 < len(values) * 19:
        print(f"FAIL: relsql translated only {len(chosen)} of {len(values)} statements without a report")
        failures.append(None)
    print(f"{len(values)} statements in {time.monotonic() - started:.1f} s")
    print(f"{len(chosen) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    acceptance.run(main)
