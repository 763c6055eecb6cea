"""Tries every keyword of tests/engines/keywords.txt, and the keywords the
engine publishes itself, in every place where relsql writes a name, in one
dialect on one engine: the engine must take the word as a name there.

    names.py --relsql RELSQL --dialect DIALECT --engine ENGINE
             [--node-modules DIR] KEYWORDS.txt

For each word W the statements below run on a database with one table,
t (a), holding the row (1); the words that are keywords of relsql too are
written with a capital first letter only (And), which relsql reads as a name. A statement that names something that does not
exist must fail with the engine's own "no such table" or "no such column"
error: any other error means the engine did not read W as a name there, and
a success means it read W as something else (TRUE as a value, H2's ROWNUM),
unless it is SQLite's answer for a quoted name that names nothing: the
word itself, as a string.
The others must return the row (1). The last line is "N passed, M failed";
the exit status is 0 when every word passed everywhere.
"""

import argparse
import re
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "engines"))
import acceptance  # noqa: E402
import engines  # noqa: E402

# (statement with @ for the word, what it must do): "rows" gives the row
# (1); "absent" fails as naming a table or column that does not exist.
PLACES = [
    ("@;", "absent"),                                # a relation
    ("REST(t @) WHERE @.a = 1;", "rows"),            # a relation's alias, a qualifier
    ("(@): t;", "absent"),                           # a field
    ("(@): ((a @): t);", "rows"),                    # a column alias, a field of it
    ("(X.@): ((a @): t) X;", "rows"),                # a qualified field
    ("REST((a @): t) WHERE @ = 1;", "rows"),         # a compared field
    ("(B): REST((a @, a B): t) WHERE B = @;", "rows"),  # a field compared with
]

# The errors of a name that does not exist, by engine.
ABSENT = {
    "h2": r"not found",
    "postgresql": r"does not exist",
    "sqlite": r"no such (table|column)",
    "mariadb": r"doesn't exist|Unknown column",
    "duckdb": r"does not exist|not found|does not have a column",
}

# Words an engine reads as a name of its own (a table, a function without
# brackets) only where no table or column has the name, quoted or not; the
# places that name something that exists show that they are names there.
# SQLite 3.40 names a derived table's column TRUE or FALSE "columnN", so it
# cannot take them as field names there at all.
BUILT_IN = {
    "h2": {"DUAL"},
    "duckdb": {"LOCALTIME", "LOCALTIMESTAMP", "USER"},
    "sqlite": {"TRUE", "FALSE"},
}

# The keywords the engine publishes, where it does.
PUBLISHED = {
    "postgresql": "SELECT upper(word) FROM pg_get_keywords()",
    "duckdb": "SELECT upper(keyword_name) FROM duckdb_keywords()",
    "mariadb": "SELECT upper(WORD) FROM information_schema.KEYWORDS",
}


# What a keyword must look like to be a name of relsql: no "_", no operator.
WORD = re.compile(r"[A-Z][A-Z0-9]*")


RELSQL_KEYWORDS = {"REST", "WHERE", "AND", "JOIN", "UNION", "INTERSECT", "MINUS", "TIMES", "DIVIDEBY"}


def keyword_or_name(w):
    """The word as relsql's input can hold it as a name."""
    return w.capitalize() if w in RELSQL_KEYWORDS else w


def read_words(path):
    return [line.strip() for line in path.read_text().splitlines() if line.strip() and not line.startswith("#")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--relsql", required=True)
    parser.add_argument("--dialect", required=True, choices=acceptance.DIALECTS)
    parser.add_argument("--engine", required=True, choices=sorted(ABSENT))
    parser.add_argument("--node-modules", type=Path)
    parser.add_argument("keywords", type=Path)
    args = parser.parse_args()
    acceptance.limit_time()
    started = time.monotonic()
    words = set(read_words(args.keywords))
    absent = re.compile(ABSENT[args.engine], re.IGNORECASE)
    failed = set()
    db = engines.make(args.engine, args.node_modules)
    try:
        with db:
            if args.engine in PUBLISHED:
                words |= {w for (w,) in db.query(PUBLISHED[args.engine]) if WORD.fullmatch(w)}
            words = sorted(words - BUILT_IN.get(args.engine, set()))
            cases = [acceptance.Case(f"{w} {ra}", 0) for w in words for ra, _ in PLACES]
            for c, (w, (ra, _)) in zip(cases, ((w, p) for w in words for p in PLACES)):
                c.fields["ra"] = ra.replace("@", keyword_or_name(w))
            failing_all = acceptance.translate(args.relsql, args.dialect, cases)
            if failing_all:
                print(f"FAIL every word: {failing_all}")
                return 1
            print(f"dialect {args.dialect} on {db.version}: {len(words)} words")
            db.execute("CREATE TABLE t (a INTEGER)")
            db.execute("INSERT INTO t VALUES (1)")
            for k, c in enumerate(cases):
                word, (_, must) = words[k // len(PLACES)], PLACES[k % len(PLACES)]
                problem = "; ".join(c.problems)
                if not problem:
                    try:
                        rows = acceptance.rows(db, c.translated)
                        # SQLite takes a quoted name that names nothing as a string.
                        dqs = args.engine == "sqlite" and rows == {f"('{keyword_or_name(word)}')"}
                        if must == "absent":
                            if not dqs:
                                problem = f"runs, giving {acceptance.shown(rows)}: {word} is not read as a name"
                        elif rows != {"(1)"}:
                            problem = f"gives {acceptance.shown(rows)}, not (1)"
                    except engines.EngineError as e:
                        if must == "rows" or not absent.search(str(e)):
                            problem = str(e).splitlines()[0]
                if problem:
                    failed.add(word)
                    print(f"FAIL {c.ra}\n  relsql: {c.translated}\n  {problem}")
    except engines.StartError as e:
        print(f"{db.name or args.engine} could not be started: {e}")
        return 1
    print(f"{len(words)} words in {time.monotonic() - started:.1f} s")
    print(f"{len(words) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    acceptance.run(main)
