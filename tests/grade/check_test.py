#!/usr/bin/env python3
"""--grade, checked from outside: each counterexample is a database on which
the reference and the answer differ, and 1-minimal (deleting any one row the
foreign keys let go makes them agree), each run by relsql --run on its own;
the random databases catch an answer right only on the given data, and the
same command gives the same report; --format=gradescope writes the object a
Gradescope autograder's results.json holds.

  check_test.py RELSQL
"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

relsql = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
suppliers = os.path.join(here, "..", "..", "examples", "suppliers.sql")
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(what + (": " + detail if detail else ""))


def grade(*arguments):
    run = subprocess.run([relsql, "--grade=reference.ra", "--run=" + suppliers, *arguments],
                         cwd=here, capture_output=True, text=True)
    return run.returncode, run.stdout


def statements(path):
    """The statements of a file, in order, as relsql reads them."""
    run = subprocess.run([relsql, "--format=json", path], cwd=here, capture_output=True, text=True)
    return [json.loads(line)["ra"] for line in run.stdout.splitlines()]


def answer_on(script, ra):
    """The rows of ra on the database of script, as a set, and its columns."""
    with tempfile.NamedTemporaryFile("w", suffix=".sql", delete=False) as f:
        f.write(script)
    try:
        run = subprocess.run([relsql, "--run=" + f.name, "--format=json", "-c", ra], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    result = json.loads(run.stdout.splitlines()[0])
    return result["columns"], {tuple(r) for r in result["rows"]}


def same_answers(script, reference, answer):
    """Whether the two give the same rows: columns matched by name where the
    names agree as sets, else by place."""
    ref_columns, ref_rows = answer_on(script, reference)
    columns, rows = answer_on(script, answer)
    if len(columns) != len(ref_columns):
        return False
    if sorted(c.lower() for c in columns) == sorted(c.lower() for c in ref_columns):
        place = [[c.lower() for c in columns].index(c.lower()) for c in ref_columns]
        rows = {tuple(r[p] for p in place) for r in rows}
    return rows == ref_rows


def keys_hold(script):
    """Whether the script's rows keep their foreign keys."""
    db = sqlite3.connect(":memory:")
    db.executescript(script)
    held = not db.execute("PRAGMA foreign_key_check").fetchall()
    db.close()
    return held


# Every counterexample of a file whose answers pair by place.
reference = statements("reference.ra")
answers = statements("wrong.ra")
status, report = grade("--format=json", "wrong.ra")
check("wrong.ra exits with 1", status == 1, str(status))
seen = 0
for line in report.splitlines():
    verdict = json.loads(line)
    if not verdict["counterexample"]:
        continue
    seen += 1
    k = verdict["exercise"] - 1
    script = verdict["counterexample"]
    lines = script.splitlines(keepends=True)
    inserts = [i for i, l in enumerate(lines) if l.startswith("INSERT INTO")]
    name = "exercise %d's counterexample" % (k + 1)
    check(name + " keeps the foreign keys", keys_hold(script))
    check(name + " tells the answers apart", not same_answers(script, reference[k], answers[k]))
    check(name + " is small", len(inserts) <= 4, "%d rows" % len(inserts))
    for i in inserts:
        smaller = "".join(lines[:i] + lines[i + 1:])
        if keys_hold(smaller):
            check(name + " without " + lines[i].strip() + " tells them apart no more",
                  same_answers(smaller, reference[k], answers[k]))
check("wrong.ra has counterexamples", seen >= 5, str(seen))

# Exercises 2 and 6 of wrong.ra are right on the suppliers data only.
_, without_random = grade("--format=json", "--random=0", "wrong.ra")
_, other_seed = grade("--format=json", "--seed=7", "wrong.ra")
for k in (2, 6):
    on_data = json.loads(without_random.splitlines()[k - 1])
    check("without random databases exercise %d passes" % k, on_data["status"] == "correct", on_data["status"])
    on_random = json.loads(report.splitlines()[k - 1])
    check("a random database catches exercise %d" % k, on_random["status"] == "wrong" and
          on_random["database"].startswith("random database"), str(on_random))
    check("another seed still catches exercise %d" % k,
          json.loads(other_seed.splitlines()[k - 1])["status"] == "wrong")
check("the same command gives the same report", grade("--format=json", "wrong.ra")[1] == report)

# Gradescope's results.json.
status, text = grade("--format=gradescope", "labelled.ra")
results = json.loads(text)
check("gradescope: exit status 1", status == 1, str(status))
check("gradescope: keys", set(results) == {"score", "output", "tests"}, str(sorted(results)))
tests = results.get("tests", [])
check("gradescope: a test per exercise", len(tests) == len(reference), str(len(tests)))
for t in tests:
    check("gradescope: test keys", set(t) == {"name", "score", "max_score", "status", "output", "visibility"},
          str(sorted(t)))
    check("gradescope: numbers", isinstance(t["score"], (int, float)) and isinstance(t["max_score"], (int, float)))
    check("gradescope: status", t["status"] in ("passed", "failed"), t["status"])
    check("gradescope: score of its status", t["score"] == (t["max_score"] if t["status"] == "passed" else 0))
    check("gradescope: visibility", t["visibility"] in ("visible", "hidden", "after_due_date", "after_published"))
    check("gradescope: output is text", isinstance(t["output"], str) and t["output"])
check("gradescope: score is the sum", results["score"] == sum(t["score"] for t in tests))
check("gradescope: the label's (2 points)", [t["max_score"] for t in tests] == [1, 1, 2, 1, 1, 1],
      str([t["max_score"] for t in tests]))
check("gradescope: passed where correct", [t["status"] for t in tests] == ["failed"] * 4 + ["passed", "failed"],
      str([t["status"] for t in tests]))
status, text = grade("--format=gradescope", "right.ra")
check("gradescope: all right", status == 0 and json.loads(text)["score"] == 7, text)

for f in failures:
    print("FAIL " + f)
print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
