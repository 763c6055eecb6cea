"""Random statements of the whole keyword language, each with the rows it
means, for the property test random_rows.py.

    random_algebra.py SETUP.sql... [--count N] [--seed S]

prints N statements (default 20) over the tables of the setup scripts, each
followed by the number of rows it means, as a comment.

bench/gen's mixed corpus is the benchmark's input (bench/run times it, the
profile-guided build trains on it), so it must stay the same bytes for a
seed; and its statements are written to pass relsql's own checks, which
keeps them from finding where those checks are wrong. This generator is a
separate one: it writes what users write that is valid, whether relsql's
checks expect it or not. Numbers stand on either side of a comparison,
integers and decimals; fields are named through brackets, aliases and
derived tables (the "zt" of a projection over brackets); divisions have
divisors that rename fields or have fields the dividend lacks; joins and
products put together relations that share field names; set operations,
products and divisions nest, with and without brackets, relying on how the
operators bind.

Each statement is built as a small tree, and its rows are computed while it
is built, in Python, on the rows of the tables; relsql's code plays no part.
The meaning is that of sets of rows:
  * a relation is its table's rows; an alias names it, nothing else;
  * a restriction keeps the rows that meet every comparison; a number is a
    number on either side, a quoted value is text, a name is a field;
  * a projection keeps the listed fields, in the order listed, named by
    their aliases;
  * a join A JOIN B ... WHERE c is the product of its operands filtered by
    c, every column kept; TIMES is the product;
  * UNION, INTERSECT and MINUS combine rows by position;
  * A DIVIDEBY B has the dividend's fields that the divisor lacks, of the
    rows of A that meet every row of B on the fields both have (by name);
    the divisor's other fields do not matter. With no field in common every
    row of A meets every row of B.

A name written in a condition or a list must name one column: a field name
alone where no other column has it, or qualified by the name or alias in
scope (a relation, the alias of brackets, a bracketed restriction of one
relation, which the guide says is still that relation). A projection over
brackets may qualify a field by anything, since its SQL names the derived
table zt; a join in brackets as its source keeps the join's names.

Left out, with the reason where the shape would be written:
  * a divisor that renames a field the dividend has under its own name
    ((S#, P#): SP DIVIDEBY (P# X): P), and an alias of a quotient field
    ((S# N, P#): SP DIVIDEBY (P#): P, whose column N or S#): the guide says
    the division reads a projection of a relation by its fields' own
    names, the aliases ignored, while --schema reads the aliases; so only
    aliases that mean the same both ways are written (one alias of a
    common field on both sides);
  * a division whose dividend has no more fields than its divisor: the
    guide says it is refused;
  * comparisons of text with numbers, which the engines answer differently
    (section 17 of the guide).

Where a derived table would have two columns of one name, which H2 and
MariaDB refuse and which relsql can only avoid when it knows the tables,
the statement is marked (Expr.twice), for the test to tell apart.
"""

import argparse
import random
import sqlite3
import sys
from decimal import Decimal
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "engines"))
import engines  # noqa: E402

# The tables the statements use, of examples/suppliers.sql and
# tests/acceptance/product_and_set_tables.sql.
TABLES = ("S", "P", "SP", "J", "SPJ", "R", "T", "U", "X", "Y", "Z", "W", "N", "KU", "KP")
ALIASES = ("A1", "B2", "Q", "V1", "FIRST", "SECOND", "X1", "Y1", "SX", "PX")
COLUMN_ALIASES = ("N", "M", "L", "K2", "NAME2", "NO", "WHO", "AMOUNT", "F1")
OPERATORS = ("=", "<>", "<", "<=", ">", ">=")
FLIPPED = {"=": "=", "<>": "<>", "<": ">", "<=": ">=", ">": "<", ">=": "<="}
MAX_ROWS = 3000  # of a product or join before it is filtered
UNION, INTERSECT, MINUS, TIMES, DIVIDEBY = range(5)
SET_WORDS = ("UNION", "INTERSECT", "MINUS", "TIMES", "DIVIDEBY")


def compare(a, op, b):
    if a is None or b is None:  # unknown, which WHERE does not keep
        return False
    if op == "=":
        return a == b
    if op == "<>":
        return a != b
    if op == "<":
        return a < b
    if op == "<=":
        return a <= b
    if op == ">":
        return a > b
    return a >= b


class Col:
    """A column of an expression: its name, whether it holds numbers, the
    qualifiers that name it in a condition over the expression (quals), and
    every qualifier it was known by inside it (origin); field is the
    table's field it comes from, whose values literals are taken from."""

    def __init__(self, name, number, quals=frozenset(), origin=frozenset(), field=None):
        self.name, self.number, self.field = name, number, field or name
        self.quals, self.origin = frozenset(quals), frozenset(origin) | frozenset(quals)

    def renamed(self, name=None, quals=frozenset(), extra=frozenset()):
        return Col(name or self.name, self.number, quals, self.origin | extra, self.field)


class Expr:
    """An expression as written and what it means.

    kind: "ref" (a relation name, perhaps with an alias), "rest" (REST),
    "where" (a WHERE clause after an expression), "proj", "join",
    "brackets" or "set" (a set operation, product or division, whose
    operator is prec). single: the name a bracketed restriction of one
    relation keeps. twice: a derived table in its SQL has two columns of
    one name. inner and held: of brackets, the kind of what they hold and
    what they hold."""

    def __init__(self, text, kind, cols, rows, prec=None, single=None, twice=False):
        self.text, self.kind, self.cols, self.rows = text, kind, cols, frozenset(rows)
        self.prec, self.single, self.twice = prec, single, twice
        self.inner = self.held = None

    def names(self):
        return [c.name for c in self.cols]

    def has_names_twice(self):
        return len(set(self.names())) < len(self.cols)


def load_tables(setups):
    """{name: (columns [(name, is_number)], rows)} of those of TABLES that
    the setup scripts (H2-Oracle form) make, run on Python's SQLite."""
    db = sqlite3.connect(":memory:")
    lite = engines.make("sqlite")
    for script in setups:
        for statement in engines.statements(script):
            db.execute(lite.form(statement))
    tables = {}
    for name in TABLES:
        info = db.execute(f'PRAGMA table_info("{name}")').fetchall()
        if not info:
            continue
        cols = [(c[1], any(t in c[2].upper() for t in ("INT", "DEC", "REAL", "NUM"))) for c in info]
        rows = [tuple(r) for r in db.execute(f'SELECT * FROM "{name}"')]
        tables[name] = (cols, rows)
    db.close()
    return tables


class Generator:
    def __init__(self, tables, seed, aliases=ALIASES):
        self.tables, self.aliases = tables, aliases
        self.names = list(tables)
        self.rng = random.Random(seed)
        self.values = {}  # field name -> the values it holds, for literals
        for cols, rows in tables.values():
            for i, (name, _) in enumerate(cols):
                self.values.setdefault(name, set()).update(r[i] for r in rows if r[i] is not None)
        self.values = {k: sorted(v) for k, v in self.values.items()}

    # ---- how it is typed -------------------------------------------------

    def style(self):
        r = self.rng
        self.lower = r.random() < 0.15
        self.spaced = r.random() < 0.5
        self.square = r.random() < 0.08
        self.breaks = r.random() < 0.15

    def kw(self, word):
        return word.lower() if self.lower else word

    def op(self, o):
        return f" {o} " if self.spaced else o

    def sep(self):
        return "\n    " if self.breaks and self.rng.random() < 0.5 else " "

    def brackets(self, text):
        r = self.rng
        left = "[" if self.square and r.random() < 0.6 else "("
        right = "]" if self.square and r.random() < 0.6 else ")"
        return left + text + right

    def fresh_alias(self, taken):
        r = self.rng
        for _ in range(20):
            a = r.choice(self.aliases)
            if a not in taken:
                return a
        return "Z9"

    # ---- names -------------------------------------------------------------

    @staticmethod
    def writings(cols, i):
        """The ways of naming column i in a condition or list over cols."""
        c = cols[i]
        out = []
        if sum(1 for d in cols if d.name == c.name) == 1:
            out.append(c.name)
        for q in sorted(c.quals):
            if sum(1 for d in cols if d.name == c.name and q in d.quals) == 1:
                out.append(f"{q}.{c.name}")
        return out

    def name_of(self, cols, i):
        ways = self.writings(cols, i)
        return self.rng.choice(ways) if ways else None

    def referable(self, cols, number=None):
        return [i for i in range(len(cols)) if self.writings(cols, i)
                and (number is None or cols[i].number == number)]

    # ---- conditions ----------------------------------------------------------

    def literal(self, col):
        """A value for comparing with col: a number (integer or decimal) or
        quoted text; (text, value)."""
        r = self.rng
        seen = self.values[col.field]
        v = r.choice(seen)
        if col.number:
            d = Decimal(str(v)) + r.choice((0, 0, 0, 1, -1, Decimal("0.5"), Decimal("-0.5")))
            text = str(d)
            if d == d.to_integral_value():
                d = d.to_integral_value()
                text = str(d) if r.random() < 0.85 else f"{d}.0"
            return text, d
        if r.random() < 0.2:  # a value of another field of text
            field = r.choice([k for k, vs in self.values.items() if isinstance(vs[0], str)])
            v = r.choice(self.values[field])
        return f"'{v}'", v

    def comparison(self, cols):
        """(text, test of a row) of one comparison over cols, or None."""
        r = self.rng
        usable = self.referable(cols)
        if not usable:
            return None
        i = r.choice(usable)
        c, name = cols[i], self.name_of(cols, i)
        o = r.choice(OPERATORS) if c.number or r.random() < 0.3 else r.choice(("=", "=", "<>"))
        x = r.random()
        others = [j for j in self.referable(cols, c.number) if j != i]
        if others and x < 0.2:  # two fields
            j = r.choice(others)
            return name + self.op(o) + self.name_of(cols, j), lambda row: compare(row[i], o, row[j])
        if c.number and x < 0.23:  # two numbers
            a, b = self.literal(c), self.literal(c)
            truth = compare(a[1], o, b[1])
            return a[0] + self.op(o) + b[0], lambda row: truth
        text, v = self.literal(c)
        if c.number and x < 0.5:  # the number on the left
            return text + self.op(FLIPPED[o]) + name, lambda row: compare(row[i], o, v)
        return name + self.op(o) + text, lambda row: compare(row[i], o, v)

    def condition(self, cols, n=None, first=None, rows=None):
        """(text, test) of n comparisons joined by AND; first is a comparison
        to put first. Given the rows, it mostly keeps some of them, so that
        a wrong translation shows."""
        for _ in range(4):
            cond = self.comparisons(cols, n, first)
            if cond is None or rows is None or self.rng.random() < 0.1 or any(map(cond[1], rows)):
                return cond
        return cond

    def comparisons(self, cols, n, first):
        r = self.rng
        n = n or r.choices((1, 2, 3), (65, 27, 8))[0]
        parts = [first] if first else []
        while len(parts) < n:
            p = self.comparison(cols)
            if p is None:
                break
            parts.append(p)
        if not parts:
            return None
        tests = [t for _, t in parts]
        text = (self.sep() + self.kw("AND") + " ").join(t for t, _ in parts)
        return text, lambda row: all(t(row) for t in tests)

    def where(self, text):
        return self.sep() + self.kw("WHERE") + " " + text

    # ---- expressions ------------------------------------------------------------

    def expr(self, depth):
        r = self.rng
        if depth < -1:
            return self.relation()
        if depth <= 0:
            kind = r.choices(("relation", "restriction", "projection"), (30, 35, 35))[0]
        else:
            kind = r.choices(("relation", "restriction", "projection", "join", "setop",
                              "product", "division", "bracketed"),
                             (4, 20, 24, 16, 14, 8, 9, 5))[0]
        return self.mostly_rows(lambda: getattr(self, kind)(depth))

    def mostly_rows(self, make):
        """What make() builds, made again (up to three times) while it has
        no rows: an empty answer tells few translations apart."""
        for _ in range(3):
            e = make()
            if e.rows or self.rng.random() < 0.1:
                return e
        return make()

    def relation(self, depth=0, taken=(), alias=None):
        r = self.rng
        name = r.choice(self.names)
        if alias is None:
            alias = self.fresh_alias(taken) if r.random() < 0.2 else None
        if name in taken and alias is None:
            alias = self.fresh_alias(taken)
        q = alias or name
        cols, rows = self.tables[name]
        return Expr(name + (" " + alias if alias else ""), "ref",
                    [Col(c, num, {q}, {name}) for c, num in cols], rows, single=q)

    def rel(self, depth):
        """An expression where only a rel may stand (not an unbracketed set
        operation)."""
        e = self.expr(depth)
        return self.bracketed_of(e) if e.kind == "set" else e

    def bracketed_of(self, e, alias=None, source=False):
        """e in brackets, with the alias given. source: it is the source of a
        projection, which reads a bracketed join's names directly."""
        twice = e.twice or (e.has_names_twice() and not (source and e.kind == "join"))
        if alias:
            quals = {alias}
        elif source and e.kind == "join":
            quals = None  # the join's own names
        elif e.single:
            quals = {e.single}
        else:
            quals = set()
        cols = [c.renamed(quals=c.quals if quals is None else quals, extra={alias} if alias else set())
                for c in e.cols]
        b = Expr(self.brackets(e.text) + (" " + alias if alias else ""), "brackets", cols, e.rows,
                 single=None if alias else e.single, twice=twice)
        b.inner, b.held = e.kind, e
        return b

    def bracketed(self, depth):
        r = self.rng
        e = self.expr(depth - 1)
        alias = self.fresh_alias(()) if r.random() < 0.3 else None
        return self.bracketed_of(e, alias)

    def restriction(self, depth):
        r = self.rng
        src = self.rel(depth - 1)
        cond = self.condition(src.cols, rows=src.rows)
        if cond is None:
            return src
        text, test = cond
        rows = [row for row in src.rows if test(row)]
        keeps = src.kind in ("ref", "rest", "where", "join") or (src.kind == "brackets" and src.single)
        cols = [c.renamed(quals=c.quals if keeps else ()) for c in src.cols]
        single = src.single if src.kind in ("ref", "rest", "where") else None
        twice = src.twice or (src.has_names_twice() and src.kind != "join")
        if r.random() < 0.6 or src.kind == "set":
            return Expr(self.kw("REST") + self.brackets(src.text) + self.where(text), "rest", cols, rows,
                        single=single, twice=twice)
        return Expr(src.text + self.where(text), "where", cols, rows, single=single,
                    twice=twice)

    def items(self, cols, anything=False):
        """A projection's list over cols: (texts, column indices, output
        columns). anything: any qualifier names a field (over brackets)."""
        r = self.rng
        usable = [i for i in range(len(cols)) if self.writings(cols, i)]
        if anything:
            usable = [i for i in range(len(cols)) if sum(1 for d in cols if d.name == cols[i].name) == 1]
        if not usable:
            return None
        k = min(len(usable), r.choices((1, 2, 3, 4), (35, 35, 20, 10))[0])
        picked = r.sample(usable, k) if r.random() < 0.5 else usable[:k]
        texts, out = [], []
        for i in picked:
            c = cols[i]
            if anything and r.random() < 0.4:
                q = r.choice(sorted(c.origin | {"zt"}) + ["X1"])
                name = f"{q}.{c.name}"
            else:
                name = self.name_of(cols, i) or c.name
            alias = None
            if r.random() < 0.15:
                alias = r.choice(COLUMN_ALIASES)
                if alias in [cols[j].name for j in picked] + [o.name for o in out]:
                    alias = None
            texts.append(name + (" " + alias if alias else ""))
            out.append(c.renamed(alias))
        return texts, picked, out

    def as_source(self, e):
        """e where a projection's source may stand: a relation's name, REST,
        a join or brackets."""
        if (e.kind == "ref" and " " not in e.text) or e.kind in ("rest", "join", "brackets"):
            return e
        return self.bracketed_of(e, source=True)

    def projection(self, depth):
        r = self.rng
        x = r.random() if depth > 0 else r.random() * 0.6
        if x < 0.4:
            src = self.relation(alias="")
        elif x < 0.6:
            src = self.as_source(self.restriction(depth))
        elif x < 0.8:
            src = self.as_source(self.join(depth))
        else:
            inner = self.expr(depth - 1)
            alias = self.fresh_alias(()) if r.random() < 0.25 and inner.kind != "join" else None
            src = self.bracketed_of(inner, alias, source=True)
        # Over brackets the SQL is a derived table named zt, whatever the
        # qualifier; a join in brackets lends its FROM list instead.
        derived = src.kind == "brackets" and src.inner != "join"
        listed = self.items(src.cols, anything=derived)
        if listed is None:
            return self.bracketed_of(src.held) if src.kind == "brackets" else src
        texts, picked, out = listed
        rows = {tuple(row[i] for i in picked) for row in src.rows}
        return Expr("(" + (", " if self.spaced else ",").join(texts) + "): " + src.text, "proj",
                    out, rows, twice=src.twice)

    def join_operand(self, depth, taken):
        r = self.rng
        if depth <= 0 or r.random() < 0.7:
            return self.relation(taken=taken)
        inner = self.expr(depth - 1)
        alias = self.fresh_alias(taken) if r.random() < 0.75 else None
        e = self.bracketed_of(inner, alias)
        if not alias and (e.single in taken):
            e = self.bracketed_of(inner, self.fresh_alias(taken))
        return e

    def join(self, depth):
        r = self.rng
        for _ in range(10):
            n = r.choices((2, 3), (75, 25))[0]
            ops, taken = [], set()
            for _ in range(n):
                o = self.join_operand(depth - 1, taken)
                ops.append(o)
                taken |= {q for c in o.cols for q in c.quals} | ({o.text.split()[0]} if o.kind == "ref" else set())
            size = 1
            for o in ops:
                size *= max(1, len(o.rows))
            if size <= MAX_ROWS:
                break
        else:
            return self.relation()
        cols = [c for o in ops for c in o.cols]
        rows = [()]
        for o in ops:
            rows = [a + b for a in rows for b in o.rows]
        link = self.link(ops, cols)
        cond = self.condition(cols, first=link, rows=rows)
        if cond is None:
            return self.relation()
        text, test = cond
        joined = (self.sep() + self.kw("JOIN") + " ").join(o.text for o in ops)
        return Expr(joined + self.where(text), "join", cols, [row for row in rows if test(row)],
                    twice=any(o.twice for o in ops))

    def link(self, ops, cols):
        """A comparison of a field of the last operand with a field of the
        same name (or else of the same type) of an earlier one, or None."""
        r = self.rng
        start = len(cols) - len(ops[-1].cols)
        pairs = [(i, j) for j in range(start, len(cols)) for i in range(start)
                 if cols[i].name == cols[j].name and self.writings(cols, i) and self.writings(cols, j)]
        if not pairs:
            pairs = [(i, j) for j in range(start, len(cols)) for i in range(start)
                     if cols[i].number == cols[j].number and self.writings(cols, i) and self.writings(cols, j)]
        if not pairs or r.random() < 0.1:
            return None
        i, j = r.choice(pairs)
        o = "=" if r.random() < 0.85 else r.choice(OPERATORS)
        return (self.name_of(cols, i) + self.op(o) + self.name_of(cols, j),
                lambda row: compare(row[i], o, row[j]))

    # ---- set operations, products, divisions --------------------------------------

    def operand(self, e, prec, right):
        """e as an operand of a set operator of that precedence, in brackets
        where the grouping needs them (and now and then where it does not)."""
        needs = e.kind == "set" and (e.prec < prec or (right and e.prec <= prec))
        if needs or (e.kind == "set" and self.rng.random() < 0.3):
            return self.bracketed_of(e).text
        return e.text

    def shaped(self, types, depth):
        """An expression whose columns are of these types (numbers or not)."""
        r = self.rng
        for _ in range(8):
            e = self.expr(depth) if r.random() < 0.5 else self.projection(max(0, depth))
            if [c.number for c in e.cols] == types and not e.has_names_twice() and not e.twice:
                return e
        for _ in range(20):  # a projection of a relation, its fields picked by type
            name = r.choice(self.names)
            cols, rows = self.tables[name]
            chosen, free = [], list(range(len(cols)))
            for t in types:
                fit = [i for i in free if cols[i][1] == t]
                if not fit:
                    break
                chosen.append(r.choice(fit))
                free.remove(chosen[-1])
            if len(chosen) == len(types):
                src = Expr(name, "ref", [Col(c, num, {name}, {name}) for c, num in cols], rows, single=name)
                texts = [cols[i][0] for i in chosen]
                out = [src.cols[i].renamed() for i in chosen]
                return Expr("(" + ", ".join(texts) + "): " + name, "proj", out,
                            {tuple(row[i] for i in chosen) for row in rows})
        return None

    def setop(self, depth):
        r = self.rng
        left = self.expr(depth - 1)
        if left.has_names_twice() or left.twice or not left.cols:
            left = self.shaped([r.random() < 0.4], depth - 1)
        types = [c.number for c in left.cols]
        right = self.shaped(types, depth - 1)
        if right is None:
            return left
        prec = r.choices((UNION, INTERSECT, MINUS), (40, 25, 35))[0]
        e = self.combine(left, prec, right)
        if r.random() < 0.25:  # a third operand, grouping by precedence
            third = self.shaped(types, depth - 1)
            if third is not None:
                e = self.combine(e, r.choices((UNION, INTERSECT, MINUS), (40, 25, 35))[0], third)
        return e

    def combine(self, left, prec, right):
        a, b = set(left.rows), set(right.rows)
        rows = a | b if prec == UNION else a & b if prec == INTERSECT else a - b
        text = (self.operand(left, prec, False) + self.sep() + self.kw(SET_WORDS[prec]) + " "
                + self.operand(right, prec, True))
        cols = [c.renamed() for c in left.cols]
        return Expr(text, "set", cols, rows, prec=prec, twice=left.twice or right.twice)

    def product(self, depth):
        r = self.rng
        for _ in range(10):
            sides = []
            for _ in range(r.choices((2, 3), (85, 15))[0]):
                x = r.random()
                if x < 0.45:
                    s = self.shaped([r.random() < 0.4 for _ in range(r.randint(1, 2))], 0)
                elif x < 0.75:
                    s = self.relation(alias="")
                else:
                    s = self.expr(depth - 1)
                if s is not None:
                    sides.append(s)
            size = 1
            for s in sides:
                size *= max(1, len(s.rows))
            if len(sides) >= 2 and size <= MAX_ROWS:
                break
        else:
            return self.relation()
        e = sides[0]
        for s in sides[1:]:
            text = self.operand(e, TIMES, False) + self.sep() + self.kw("TIMES") + " " + self.operand(s, TIMES, True)
            cols = [c.renamed(quals=()) for c in e.cols + s.cols]
            # A side with a name twice, or a product nested in another, is a
            # derived table in the SQL.
            twice = e.twice or s.twice or s.has_names_twice() or e.has_names_twice()
            e = Expr(text, "set", cols, {a + b for a in e.rows for b in s.rows}, prec=TIMES, twice=twice)
        return e

    def division_side(self, name, fields, aliases):
        """A projection of the fields of relation name, renamed by aliases
        ({field: alias}): of the relation, of a restriction of it, or in
        brackets."""
        r = self.rng
        cols, rows = self.tables[name]
        base = Expr(name, "ref", [Col(c, num, {name}, {name}) for c, num in cols], rows, single=name)
        x = r.random()
        if x < 0.55:
            src = base
        else:
            cond = self.condition(base.cols, 1, rows=rows)
            text, test = cond
            src = Expr(self.kw("REST") + self.brackets(name) + self.where(text), "rest",
                       base.cols, [row for row in rows if test(row)], single=name)
        idx = [[c for c, _ in cols].index(f) for f in fields]
        texts = [f + (" " + aliases[f] if f in aliases else "") for f in fields]
        out = [base.cols[i].renamed(aliases.get(base.cols[i].name)) for i in idx]
        e = Expr("(" + ", ".join(texts) + "): " + src.text, "proj", out,
                 {tuple(row[i] for i in idx) for row in src.rows})
        if r.random() < 0.15:
            e = self.bracketed_of(e)
        return e

    def division(self, depth):
        r = self.rng
        pairs = [(a, b) for a in self.names for b in self.names
                 if {c for c, _ in self.tables[a][0]} & {c for c, _ in self.tables[b][0]}]
        for _ in range(30):
            a, b = r.choice(pairs)
            afields = [c for c, _ in self.tables[a][0]]
            bfields = [c for c, _ in self.tables[b][0]]
            shared = [f for f in afields if f in bfields]
            common = r.sample(shared, r.randint(1, len(shared))) if r.random() < 0.93 else []
            quotient = [f for f in afields if f not in common]
            if not quotient:
                continue
            quotient = r.sample(quotient, r.randint(1, len(quotient)))
            extra = [f for f in bfields if f not in afields]
            extra = r.sample(extra, 1) if extra and (r.random() < 0.3 or not common) else []
            if len(quotient) <= len(extra) or not common + extra:
                continue
            dividend_fields = quotient + common
            r.shuffle(dividend_fields)
            divisor_fields = common + extra
            # Aliases that mean the same whether the division reads them or
            # not: one alias for a common field on both sides. An alias of a
            # quotient field is left out: the guide has the division read a
            # projection of a relation by its fields' own names, so whether
            # the quotient's column is named by the alias is not settled.
            da, va = {}, {}
            for f in common:
                if r.random() < 0.1:
                    da[f] = va[f] = f.rstrip("#") + "NO"
            if set(da.values()) & (set(afields) | set(bfields)) or len(set(da.values())) < len(da):
                continue
            dividend = self.division_side(a, dividend_fields, da)
            divisor = self.division_side(b, divisor_fields, va)
            return self.divide(dividend, divisor)
        return self.relation()

    def divide(self, dividend, divisor):
        dn, vn = dividend.names(), divisor.names()
        common = [(i, vn.index(n)) for i, n in enumerate(dn) if n in vn]
        q = [i for i in range(len(dn)) if all(i != c for c, _ in common)]
        # Values match by =: a NULL meets nothing, so a quotient value or a
        # match holding one counts only where the divisor has no rows.
        by_quotient = {}
        for row in dividend.rows:
            met = by_quotient.setdefault(tuple(row[i] for i in q), set())
            match = tuple(row[i] for i, _ in common)
            if None not in match:
                met.add(match)
        need = {tuple(d[j] for _, j in common) for d in divisor.rows}
        rows = {k for k, met in by_quotient.items() if not divisor.rows or (None not in k and need <= met)}
        text = (self.operand(dividend, DIVIDEBY, False) + self.sep() + self.kw("DIVIDEBY") + " "
                + self.operand(divisor, DIVIDEBY, True))
        cols = [dividend.cols[i].renamed(quals=()) for i in q]
        return Expr(text, "set", cols, rows, prec=DIVIDEBY,
                    twice=dividend.twice or divisor.twice)

    # ---- statements --------------------------------------------------------------

    def statement(self):
        """(text, Expr) of one statement, ";" included."""
        self.style()
        e = self.expr(self.rng.choices((1, 2, 3), (30, 50, 20))[0])
        return e.text + ";", e


def main():
    ap = argparse.ArgumentParser(description="Prints random statements with the number of rows each means.")
    ap.add_argument("setup", nargs="+", type=Path)
    ap.add_argument("--count", type=int, default=20)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    g = Generator(load_tables([p.read_text(encoding="utf-8") for p in a.setup]), a.seed)
    for _ in range(a.count):
        text, e = g.statement()
        print(f"{text} /* {len(e.rows)} rows */")


if __name__ == "__main__":
    main()
