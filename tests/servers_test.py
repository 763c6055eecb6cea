"""relsql --run=URL and --schema=URL on real servers: a PostgreSQL and a
MariaDB server started here (tests/servers_fixture.py), on 127.0.0.1 with
password authentication, and stopped at the end.

    servers_test.py RELSQL [postgresql|mariadb]...

For each server: the acceptance cases give the rows SQLite gives; every way
of giving the credentials connects; each kind of failed connection says what
went wrong and what to do; a statement the server refuses fails at its place
and the next ones run; a lost connection is made again for the next
statement; a million rows stream in bounded memory; Ctrl-C and --timeout stop
a query on the server; --schema=URL reads the catalog and matches names as
the server does; --grade with the URL as a SOURCE gives the statuses it
gives on SQLite, its random databases made from the catalog; the shell (on
a pseudo-terminal) asks for a password, names the database in its prompt and
switches with .connect. No password ever shows in what relsql writes, nor in
its history.
"""

import json
import os
import pty
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE / "acceptance"))
import servers_fixture  # noqa: E402
from servers_fixture import PASSWORD, engines  # noqa: E402
import acceptance  # noqa: E402

RELSQL = sys.argv[1]
SETUP = [HERE.parent / "examples" / "suppliers.sql", HERE / "acceptance" / "product_and_set_tables.sql"]
WORK = Path(tempfile.mkdtemp(prefix="relsql-servers-"))
BIG_ROWS = 1_000_000
SLOW = "BIG TIMES BIG;"  # a product whose distinct rows take minutes before the first one

passed = failed = 0


def check(name, ok, seen=""):
    global passed, failed
    if ok:
        passed += 1
        print("ok  ", name)
    else:
        failed += 1
        print("FAIL", name, repr(seen[-3000:]) if seen else "")
    return ok


class Ran:
    def __init__(self, status, out, err, peak_kb=0):
        self.status, self.out, self.err, self.peak_kb = status, out, err, peak_kb

    def __str__(self):
        return f"status {self.status}\nout: {self.out[-1500:]}\nerr: {self.err[-1500:]}"


def relsql(*args, input="", env=None, home=None, timeout=120):
    """relsql's run with ARGS, INPUT on standard input (no terminal), its
    peak memory; a password in its output fails the test on the spot."""
    environment = dict(os.environ, HOME=str(home or WORK / "home"), **(env or {}))
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen([RELSQL, *args], stdin=subprocess.PIPE, stdout=out, stderr=err, env=environment)
        p.stdin.write(input.encode())
        p.stdin.close()
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                pid, status, usage = os.wait4(p.pid, 0)
                break
            time.sleep(0.02)
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        ran = Ran(p.returncode, out.read().decode(errors="replace"), err.read().decode(errors="replace"),
                  usage.ru_maxrss)
    check(f"no password in the output of relsql {' '.join(args)[:90]}",
          PASSWORD not in ran.out and PASSWORD not in ran.err, str(ran))
    return ran


def rows_of_json(text):
    """The rows of each statement of --format=json's output, by line, as
    acceptance.py compares them; an error in place of rows."""
    answers = {}
    for line in text.splitlines():
        a = json.loads(line, parse_float=acceptance.Decimal)
        answers[a["line"]] = ("error: " + a["error"] if "error" in a else
                              sorted("(" + ", ".join(acceptance.value(v) for v in row) + ")" for row in a["rows"]))
    return answers


# ---- the servers' tables -----------------------------------------------------

def load_setup(server):
    """The acceptance tables, and BIG: a million rows of a number and 80
    characters."""
    for script in SETUP:
        for statement in engines.statements(script.read_text()):
            server.execute(server.form(statement))
    if isinstance(server, servers_fixture.Postgres):
        server.execute(f"CREATE TABLE big AS SELECT g AS n, repeat('x', 80) AS pad FROM generate_series(1, {BIG_ROWS}) g")
        server.execute("GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader")
    else:
        server.execute(f"CREATE TABLE BIG AS SELECT seq AS N, repeat('x', 80) AS PAD FROM seq_1_to_{BIG_ROWS}")
        server.execute("CREATE TABLE COLLATED (NAME VARCHAR(10) COLLATE utf8mb4_general_ci, "
                       "TITLE VARCHAR(10) COLLATE utf8mb4_unicode_ci)")


def sqlite_setup():
    sqlite = engines.make("sqlite")
    path = WORK / "setup.sql"
    path.write_text(acceptance.setup_script(sqlite, [(None, s.read_text()) for s in SETUP]))
    return path


# ---- the checks --------------------------------------------------------------

def same_rows_as_sqlite(server, kind):
    cases = acceptance.read_cases(HERE / "acceptance" / "cases.txt")
    text = "".join(c.ra + "\n" for c in cases)
    reference = rows_of_json(relsql(f"--run={sqlite_setup()}", "--format=json", input=text).out)
    ran = relsql(f"--run={server.url()}", "--format=json", input=text)
    answers = rows_of_json(ran.out)
    wrong = [f"{cases[n - 1].name}: {answers.get(n)} where SQLite gives {reference.get(n)}"
             for n in range(1, len(cases) + 1)
             if answers.get(n) != reference.get(n) or str(reference.get(n)).startswith("error")]
    check(f"{kind}: the {len(cases)} acceptance cases give SQLite's rows", not wrong and ran.status == 0,
          "\n".join(wrong[:10]) + str(ran))


def connects(name, ran, statement_rows="S1"):
    check(name, ran.status == 0 and statement_rows in ran.out, str(ran))


def credentials_postgresql(pg):
    home = WORK / "pg-home"
    home.mkdir()
    plain = pg.url(password=None)
    connects("postgresql: the URL's password", relsql(f"--run={pg.url()}", "-c", "S;"))
    connects("postgresql: PGPASSWORD", relsql(f"--run={plain}", "-c", "S;", env={"PGPASSWORD": PASSWORD}))
    connects("postgresql: PGHOST, PGPORT, PGUSER, PGDATABASE and PGPASSWORD with postgres://",
             relsql("--run=postgres://", "-c", "S;",
                    env={"PGHOST": "127.0.0.1", "PGPORT": str(pg.port), "PGUSER": "reader", "PGDATABASE": "shop",
                         "PGPASSWORD": PASSWORD}))
    pgpass = home / ".pgpass"
    pgpass.write_text(f"127.0.0.1:{pg.port}:shop:reader:{PASSWORD}\n")
    pgpass.chmod(0o600)
    connects("postgresql: ~/.pgpass", relsql(f"--run={plain}", "-c", "S;", home=home))
    pgpass.unlink()
    (home / ".pg_service.conf").write_text(
        f"[shop]\nhost=127.0.0.1\nport={pg.port}\ndbname=shop\nuser=reader\npassword={PASSWORD}\n")
    connects("postgresql: PGSERVICE and ~/.pg_service.conf",
             relsql("--run=postgresql://", "-c", "S;", home=home, env={"PGSERVICE": "shop"}))
    conninfo = f"host=127.0.0.1 port={pg.port} dbname=shop user=reader password={PASSWORD}"
    connects("postgresql: libpq's KEYWORD=VALUE form", relsql(f"--run={conninfo}", "-c", "S;"))
    connects("postgresql: sslmode=require reaches the database taken only over SSL",
             relsql(f"--run={pg.url(database='sslonly', params='?sslmode=require')}", "-c", ".tables"), "")
    connects("postgresql: PGSSLMODE=require reaches the database taken only over SSL",
             relsql(f"--run={pg.url(database='sslonly')}", "-c", ".tables", env={"PGSSLMODE": "require"}), "")
    connects("postgresql: the socket folder as host=",
             relsql(f"--run=postgresql://reader:{PASSWORD}@/shop?host={pg.socket_dir}&port={pg.port}", "-c", "S;"))


def credentials_mariadb(my):
    home = WORK / "my-home"
    home.mkdir()
    connects("mariadb: the URL's password", relsql(f"--run={my.url()}", "-c", "S;"))
    connects("mariadb: mysql:// and the socket", relsql(f"--run=mysql://reader:{PASSWORD}@localhost/shop?socket={my.socket}",
                                                        "-c", "S;"))
    (home / ".my.cnf").write_text(
        f"[client]\nuser=reader\npassword={PASSWORD}\nhost=127.0.0.1\nport={my.port}\n")
    connects("mariadb: ~/.my.cnf's [client] group", relsql("--run=mariadb:///shop", "-c", "S;", home=home))
    (home / ".my.cnf").write_text(f"[client]\npassword={PASSWORD}\n")
    connects("mariadb: MYSQL_HOST and MYSQL_TCP_PORT, the password from ~/.my.cnf",
             relsql("--run=mariadb://reader@/shop", "-c", "S;", home=home,
                    env={"MYSQL_HOST": "127.0.0.1", "MYSQL_TCP_PORT": str(my.port)}))
    ran = relsql(f"--run={my.url(params='?ssl=true')}", "-c", "S;")
    connects("mariadb: ?ssl=true", ran)


def failure(name, ran, *parts):
    """A failed connection: status 2, and the lines on standard error
    naming what went wrong and what to do."""
    check(name, ran.status == 2 and all(p in ran.err for p in parts) and ran.out == "", str(ran))


def connection_errors_postgresql(pg):
    failure("postgresql: a wrong password", relsql(f"--run={pg.url(password='wrong-one')}", "-c", "S;"),
            "password authentication failed", "note: the user or the password is wrong", "reader:***@")
    failure("postgresql: an unknown database", relsql(f"--run={pg.url(database='nowhere')}", "-c", "S;"),
            'database "nowhere" does not exist', "note: no such database")
    failure("postgresql: an unknown user", relsql(f"--run={pg.url(user='nobody')}", "-c", "S;"),
            'for user "nobody"', "note: the user or the password is wrong")
    port = servers_fixture.free_port()
    failure("postgresql: a refused connection names the host and port",
            relsql(f"--run=postgresql://reader@127.0.0.1:{port}/shop", "-c", "S;"),
            f'"127.0.0.1", port {port}', "Connection refused", "note: no server answers there")
    failure("postgresql: a server that requires SSL",
            relsql(f"--run={pg.url(database='sslonly', params='?sslmode=disable')}", "-c", "S;"),
            "no encryption", "add sslmode=require")
    failure("postgresql: no password without a terminal", relsql(f"--run={pg.url(password=None)}", "-c", "S;"),
            "no password supplied", "note: the server wants a password")
    failure("postgresql: a password in the URL's parameters is masked",
            relsql(f"--run=postgresql://reader@127.0.0.1:{pg.port}/nowhere?password={PASSWORD}&sslmode=prefer", "-c", "S;"),
            "?password=***&sslmode=prefer: error:", "does not exist")
    failure("postgresql: a password in the KEYWORD=VALUE form is masked",
            relsql(f"--run=host=127.0.0.1 port={pg.port} dbname=nowhere user=reader password={PASSWORD}", "-c", "S;"),
            "password=***", "does not exist")
    failure("postgresql: a quoted password in the KEYWORD=VALUE form is masked",
            relsql(f"--run=host=127.0.0.1 port={port} password = '{PASSWORD} \\' x' dbname=shop", "-c", "S;"),
            "password = *** dbname=shop: error:", "Connection refused")


def connection_errors_mariadb(my):
    failure("mariadb: a wrong password", relsql(f"--run={my.url(password='wrong-one')}", "-c", "S;"),
            "Access denied for user 'reader'", "note: the user or the password is wrong", "reader:***@")
    failure("mariadb: a wrong password with ?ssl=true", relsql(f"--run={my.url(password='wrong-one', params='?ssl=true')}",
                                                                "-c", "S;"),
            "Access denied for user 'reader'", "[client] group\n")
    failure("mariadb: an unknown user", relsql(f"--run={my.url(user='nobody')}", "-c", "S;"),
            "Access denied for user 'nobody'", "note: the user or the password is wrong")
    failure("mariadb: an unknown database", relsql(f"--run={my.url(database='nowhere')}", "-c", "S;"),
            "'nowhere'", "note: there is no such database")
    port = servers_fixture.free_port()
    failure("mariadb: a refused connection names the host and port",
            relsql(f"--run=mariadb://reader@127.0.0.1:{port}/shop", "-c", "S;"),
            "Can't connect", f"at 127.0.0.1 port {port}")
    failure("mariadb: no password without a terminal", relsql(f"--run={my.url(password=None)}", "-c", "S;"),
            "using password: NO", "note: the server wants a password")
    failure("mariadb: no database", relsql(f"--run=mariadb://reader:{PASSWORD}@127.0.0.1:{my.port}", "-c", "S;"),
            "no database is chosen")
    failure("mariadb: an unknown parameter", relsql(f"--run={my.url(params='?colour=red')}", "-c", "S;"),
            "unknown parameter 'colour'", "reader:***@")
    my.execute("SET GLOBAL require_secure_transport = ON")
    try:
        failure("mariadb: a server that requires SSL", relsql(f"--run={my.url()}", "-c", "S;"),
                "Access denied", "only over SSL: add ?ssl=true")
        connects("mariadb: ?ssl=true where the server requires SSL", relsql(f"--run={my.url(params='?ssl=true')}",
                                                                             "-c", "S;"))
    finally:
        my.execute("SET GLOBAL require_secure_transport = OFF")


def statement_errors(server, kind):
    """The server refuses the second statement (PostgreSQL text compared
    with a number, which it has no operator for; MariaDB text of two
    collations compared), which fails at its place, and the third still
    runs."""
    refused = "REST(S) WHERE SNAME > 5;" if kind == "postgresql" else "REST(COLLATED) WHERE NAME = TITLE;"
    ran = relsql(f"--run={server.url()}", "-q", "--format=csv", input=f"S;\n{refused}\n(SNAME): S;\n")
    place = "<stdin>:2:1: error: " + kind + ": "
    verbose = relsql(f"--run={server.url()}", input=f"S;\n{refused}\n(SNAME): S;\n")
    check(f"{kind}: a statement the server refuses fails at its place, the next runs, exit 1",
          ran.status == 1 and "Smith" in ran.out.split("\r\n\r\n")[-1] and place in verbose.err, str(verbose))


def lost_connection(server, kind, kill):
    """The server ends relsql's session between two statements: the next
    statement says the connection was lost, the one after runs on a new
    connection."""
    environment = dict(os.environ, HOME=str(WORK / "home"))
    p = subprocess.Popen([RELSQL, f"--run={server.url()}", "--format=csv"], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)
    p.stdin.write(b"S;\n")
    p.stdin.flush()
    first = p.stdout.readline()  # the header: the first statement ran
    kill()
    time.sleep(0.3)
    out, err = p.communicate(b"(SNAME): S;\n(CITY): S;\n", timeout=60)
    err = err.decode()
    check(f"{kind}: a lost connection is reported and made again for the next statement",
          p.returncode == 1 and first and "<stdin>:2:1: error: " + kind + ": the connection to the server was lost" in err
          and "London" in out.decode() and "Smith" not in out.decode().split("CITY")[0].split("SNAME")[-1]
          and PASSWORD not in err, err + out.decode())


def running_queries(server, kind):
    """The queries of relsql's user that run on the server."""
    if kind == "postgresql":
        return server.query("SELECT query FROM pg_stat_activity WHERE usename = 'reader' AND state = 'active'")
    return server.query("SELECT INFO FROM information_schema.PROCESSLIST WHERE USER = 'reader' AND COMMAND = 'Query'")


def stops_on_server(server, kind):
    """Ctrl-C (not at a terminal: status 130) and --timeout end the query on
    the server too."""
    environment = dict(os.environ, HOME=str(WORK / "home"))
    p = subprocess.Popen([RELSQL, f"--run={server.url()}", "--timeout=0", "-c", SLOW], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)
    deadline = time.monotonic() + 20
    while not running_queries(server, kind) and time.monotonic() < deadline:
        time.sleep(0.1)
    started = bool(running_queries(server, kind))
    p.send_signal(signal.SIGINT)
    try:
        out, err = p.communicate(timeout=30)
    except subprocess.TimeoutExpired:  # the query was not stopped
        p.kill()
        out, err = p.communicate()
    deadline = time.monotonic() + 5
    while running_queries(server, kind) and time.monotonic() < deadline:
        time.sleep(0.1)
    left = running_queries(server, kind)
    check(f"{kind}: Ctrl-C cancels the query on the server (status 130)",
          started and p.returncode == 130 and not left, f"started {started}, status {p.returncode}, left {left}, {err}")
    begun = time.monotonic()
    ran = relsql(f"--run={server.url()}", "--timeout=1", input=SLOW + "\n(SNAME): S;\n")
    check(f"{kind}: --timeout=1 stops the query, says how to allow more, the next runs",
          ran.status == 1 and "--timeout=SECONDS allows more than 1 s" in ran.err and "Smith" in ran.out
          and time.monotonic() - begun < 30, str(ran))


def peak_and_rows(server, form, statement):
    """relsql's peak memory (VmHWM) and the rows of 80 "x" it wrote, for
    STATEMENT in FORM. Its output goes to a file; the peak is read once the
    statement after it has given its answer, while relsql waits for more
    input. (A child's rusage would count the memory of this process, which
    it was forked from.) Freed memory is not held back by the address
    sanitizer's quarantine, which would count as kept."""
    environment = dict(os.environ, HOME=str(WORK / "home"),
                       ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0")
    output = WORK / "big.out"
    with open(output, "wb") as out:
        # No time limit: under load the sanitized build can take longer than
        # the default 10 s to stream the million rows, and a statement
        # stopped partway would show fewer.
        p = subprocess.Popen([RELSQL, f"--run={server.url()}", f"--format={form}", "--timeout=0"], stdin=subprocess.PIPE,
                             stdout=out, stderr=subprocess.DEVNULL, env=environment)
    p.stdin.write(f"{statement}\nREST(S) WHERE SNAME = 'Adams';\n".encode())
    p.stdin.flush()
    deadline, peak = time.monotonic() + 600, 0
    while time.monotonic() < deadline and p.poll() is None:
        with open(output, "rb") as f:
            f.seek(max(0, output.stat().st_size - 200))
            if b"Adams" in f.read():
                break
        time.sleep(0.05)
    for line in Path(f"/proc/{p.pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            peak = int(line.split()[1])
    p.stdin.close()
    p.wait(timeout=60)
    xs = 0
    with open(output, "rb") as f:
        while block := f.read(1 << 20):
            xs += block.count(b"x")
    return peak, xs // 80


def bounded_memory(server, kind):
    """A million rows in each format, with the memory of a few: the peak
    within 25 MB of that of a two-row result (the rows are 80 MB)."""
    small, _ = peak_and_rows(server, "csv", "(N): BIG WHERE N < 3;")
    for form in ("table", "csv", "json"):
        peak, rows = peak_and_rows(server, form, "BIG;")
        check(f"{kind}: a million rows as {form} in bounded memory ({peak} KB at most, {small} KB for two)",
              rows == BIG_ROWS and 0 < small and peak < small + 25 * 1024, f"{rows} rows")


def schema_postgresql(pg):
    pg.execute('CREATE TABLE "Mixed" ("Id" int, label text)')
    pg.execute("CREATE SCHEMA other")
    pg.execute("CREATE TABLE other.s (x int)")
    pg.execute("GRANT USAGE ON SCHEMA other TO reader")
    pg.execute('GRANT SELECT ON "Mixed", other.s TO reader')
    ran = relsql(f"--schema={pg.url()}", "-c", "(SNAME, CITY): S;", "-c", "(Id): mixed;", "-c", "(SNAME, ZIP): S;")
    check("postgresql: --schema=URL checks in the server's dialect, quoted names as declared",
          ran.status == 0 and 'SELECT DISTINCT SNAME, CITY FROM s;' in ran.out and '"Id"' in ran.out
          and '"Mixed"' in ran.out and "S has no field ZIP; fields: S#, sname, status, city" in ran.err, str(ran))
    pg.execute("CREATE TABLE keyed (k int PRIMARY KEY, u int UNIQUE, v text NOT NULL)")
    pg.execute("GRANT SELECT ON keyed TO reader")
    ran = relsql(f"--schema={pg.url()}", "-c", "(S#, SNAME): S;", "-c", "(U, V): keyed;", "-c", "(V, K): keyed;",
                 "-c", "(V, K): keyed DIVIDEBY (K): keyed;")
    check("postgresql: --schema=URL reads the keys and NOT NULL: no DISTINCT over a key, none over a UNIQUE "
          "column that may be NULL, no test for NULL of a NOT NULL quotient",
          ran.status == 0 and 'SELECT "S#", SNAME FROM s;' in ran.out and "SELECT DISTINCT U, V FROM keyed;" in ran.out
          and "SELECT V, K FROM keyed;" in ran.out and "GROUP BY V" in ran.out and "IS NOT NULL" not in ran.out,
          str(ran))
    path = pg.url(params="?options=-csearch_path%3Dother,public")
    ran = relsql(f"--schema={path}", "-c", "(X): S;", "-c", "(SNAME): S;", "-c", "(PNAME): P;")
    check("postgresql: --schema=URL honours the search_path: the first schema's S hides public's",
          "S has no field SNAME; fields: x" in ran.err and "(X): S" not in ran.err and "P has" not in ran.err, str(ran))
    ran = relsql(f"--run={pg.url()}", "-c", ".schema mixed", "-c", "(Id): Mixed;")
    check("postgresql: .schema and a mixed-case table run on the server",
          ran.status == 0 and "Mixed (Id integer, label text)" in ran.out and "(0 rows)" in ran.out, str(ran))


def schema_mariadb(my):
    ran = relsql(f"--schema={my.url()}", "-c", "(SNAME): s;", "-c", "(sname, city): S;")
    check("mariadb: --schema=URL matches table names by case, columns without",
          "no relation s; relations: " in ran.err and "SELECT DISTINCT sname, city FROM S;" in ran.out
          and "S has" not in ran.err, str(ran))
    ran = relsql(f"--schema={my.url()}", "-c", "(S#, SNAME): S;", "-c", "(S#): SP;")
    check("mariadb: --schema=URL reads the keys: no DISTINCT over S's, one over a part of SP's",
          ran.status == 0 and "SELECT `S#`, SNAME FROM S;" in ran.out and "SELECT DISTINCT `S#` FROM SP;" in ran.out,
          str(ran))
    ran = relsql(f"--run={my.url()}", "-c", ".tables", "-c", ".schema S")
    check("mariadb: -c '.tables' and '.schema S' list the server's tables",
          ran.status == 0 and "BIG  " in ran.out and "  SPJ" in ran.out and "S (S# varchar(3), SNAME varchar(10)" in ran.out,
          str(ran))


def dialect_choice(server, kind):
    other, quoted = ("mysql", "`S#`") if kind == "postgresql" else ("standard", '\\"S#\\"')
    ran = relsql(f"--run={server.url()}", f"--dialect={other}", "--format=json", "-c", "(S#): S;")
    # S# is S's primary key on the server: no DISTINCT.
    check(f"{kind}: --dialect={other} says otherwise than the URL", f'"sql": "SELECT {quoted} FROM S'
          in ran.out.replace("FROM s", "FROM S"), str(ran))
    ran = relsql(f"--run={server.url()}", "--dialect=oracle", "-c", "S;")
    check(f"{kind}: the oracle script is no statement for a server", ran.status == 2 and "oracle" in ran.err, str(ran))


def missing_library(server, kind, library, package):
    """The client library replaced by an empty file (in a mount namespace of
    relsql's own): the error names the Debian package."""
    path = Path("/usr/lib/x86_64-linux-gnu") / library
    if os.geteuid() != 0 or not path.exists() or subprocess.run(["unshare", "-m", "true"]).returncode != 0:
        print(f"skip {kind}: a missing client library (needs root and unshare)")
        return
    real = path.resolve()
    ran = subprocess.run(["unshare", "-m", "sh", "-c", f'mount --bind /dev/null "{real}" && exec "$0" "$@"', RELSQL,
                          f"--run={server.url()}", "-c", "S;"], capture_output=True, text=True)
    check(f"{kind}: a missing {library} names the package {package}",
          ran.returncode == 2 and f"apt-get install {package}" in ran.stderr and PASSWORD not in ran.stderr,
          ran.stderr)


# ---- grading -----------------------------------------------------------------

GRADE = HERE / "grade"
GRADED = ["right.ra", "labelled.ra", "wrong.ra", "broken.ra", "rules.ra"]


def load_school(server, kind):
    """The database school: the suppliers tables alone, for --grade, whose
    random databases take the shape of every table of the SOURCE."""
    if kind == "postgresql":
        server.execute("CREATE DATABASE school OWNER reader")
        server.use("school")
    else:
        server.execute("CREATE DATABASE school")
        server.execute("GRANT SELECT ON school.* TO reader@'127.0.0.1'")
        server.db.select_db("school")
    for statement in engines.statements(SETUP[0].read_text()):
        server.execute(server.form(statement))
    if kind == "postgresql":
        server.execute("GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader")
        server.use("shop")
    else:
        server.db.select_db("shop")


def graded(*args):
    """--grade's JSON report: (file, exercise) to (status, database, message,
    counterexample)."""
    ran = relsql(f"--grade={GRADE / 'reference.ra'}", "--format=json", *args, *(str(GRADE / f) for f in GRADED))
    report = {}
    for line in ran.out.splitlines():
        r = json.loads(line)
        report[(Path(r["file"]).name, r["exercise"])] = (r["status"], r["database"] or "", r["message"] or "",
                                                         r["counterexample"] or "")
    return ran, report


def grading(server, kind):
    """--grade with the server's URL as a SOURCE gives each answer the status
    it has on the SQLite SOURCE of the same data: right, wrong on the data
    (on the server), right only by luck (on a random database made from the
    server's catalog), broken; in the URL's dialect or --dialect's."""
    url = server.url(database="school")
    shown = url.replace(PASSWORD, "***")
    _, on_sqlite = graded(f"--run={SETUP[0]}")
    ran, on_server = graded(f"--run={url}")
    statuses = {k: v[0] for k, v in on_server.items()}
    wrong_on_data, right_by_luck = (on_server.get(("wrong.ra", n), ("",) * 4) for n in (1, 2))
    check(f"{kind}: --grade on a URL gives the statuses it gives on SQLite",
          ran.status == 1 and len(on_sqlite) == 30 and statuses == {k: v[0] for k, v in on_sqlite.items()}
          and statuses[("right.ra", 1)] == "correct" and statuses[("broken.ra", 2)] == "error", str(ran))
    check(f"{kind}: an answer wrong on the data is found wrong on the server, its URL masked",
          wrong_on_data[:2] == ("wrong", shown) and f"on {shown}: 2 rows missing" in wrong_on_data[2], str(wrong_on_data))
    check(f"{kind}: an answer right by luck is found wrong on a database made from the server's catalog",
          right_by_luck[0] == "wrong" and right_by_luck[1].startswith("random database "), str(right_by_luck))
    ran, report = graded(f"--run={url}", "--random=0")
    check(f"{kind}: without random databases the answer right by luck passes on the server",
          report.get(("wrong.ra", 2), ("",))[0] == "correct", str(ran))
    script = WORK / f"counterexample-{kind}.sql"
    script.write_text(wrong_on_data[3])
    reference, answer = (relsql(f"--run={script}", "--format=json", "-c", text).out
                         for text in ("(S#, SNAME): REST(S) WHERE CITY = 'London';",
                                      "(S#, SNAME): REST(S) WHERE CITY = 'Paris';"))
    check(f"{kind}: the counterexample of an answer wrong on the server runs on SQLite and shows it wrong there",
          '"rows"' in reference and '"rows"' in answer and rows_of_json(reference) != rows_of_json(answer)
          and "INSERT INTO" in wrong_on_data[3], wrong_on_data[3] + reference + answer)
    ran = relsql(f"--grade={GRADE / 'reference.ra'}", f"--run={url}", "--random=0", "--timeout=0.2",
                 str(GRADE / "slow.ra"))
    check(f"{kind}: --timeout stops an answer on the server",
          f"exercise 2: error: on {shown}: stopped after the time limit of 0.2 s (--timeout)" in ran.out, str(ran))
    # Answers right only where the primary key of S and the foreign key of
    # SP hold: the random databases made from the catalog keep both.
    (WORK / "keys.ra").write_text("(S#): S;\n(S#): SP;\n")
    (WORK / "keys_answers.ra").write_text(
        "(S#): S MINUS (A.S#): (S A JOIN S B WHERE A.S# = B.S# AND A.SNAME <> B.SNAME);\n"
        "(SP.S#): SP JOIN S WHERE SP.S# = S.S#;\n")
    ran = relsql(f"--grade={WORK / 'keys.ra'}", f"--run={url}", "--random=50", str(WORK / "keys_answers.ra"))
    check(f"{kind}: the random databases keep the server's primary and foreign keys",
          ran.status == 0 and "2 of 2 correct" in ran.out, str(ran))
    other = "mysql" if kind == "postgresql" else "postgresql"
    ran = relsql(f"--grade={GRADE / 'reference.ra'}", f"--run={url}", f"--dialect={other}", str(GRADE / "right.ra"))
    check(f"{kind}: --grade with --dialect={other} runs the reference in {other} on the server, which refuses it",
          ran.status == 2 and ran.out == "" and f"fails on {shown}: {kind}: " in ran.err
          and ("syntax error" in ran.err or "error in your SQL syntax" in ran.err), str(ran))
    if kind == "postgresql":
        ran, report = graded(f"--run={url}", "--dialect=standard")
        check("postgresql: --grade with --dialect=standard gives the statuses of SQLite",
              {k: v[0] for k, v in report.items()} == statuses, str(ran))
    ran = relsql(f"--grade={GRADE / 'reference.ra'}", f"--run={url}", "--dialect=oracle", str(GRADE / "right.ra"))
    check(f"{kind}: --grade on a URL takes no oracle script", ran.status == 2 and "oracle" in ran.err, str(ran))


# ---- at a terminal -----------------------------------------------------------

class Terminal:
    """relsql on a pseudo-terminal, as tests/run_terminal_test.py runs it."""

    def __init__(self, args, home):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execve(RELSQL, [RELSQL, *args], dict(os.environ, HOME=str(home)))
            finally:
                os._exit(127)
        self.seen = b""

    def until(self, text, timeout=20):
        """What the terminal showed up to TEXT; all it showed in TIMEOUT
        seconds when TEXT did not come."""
        deadline = time.monotonic() + timeout
        while text.encode() not in self.seen and time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                self.seen += chunk
        at = self.seen.find(text.encode())
        shown, self.seen = (self.seen[:at + len(text)], self.seen[at + len(text):]) if at >= 0 else (self.seen, b"")
        return shown.decode(errors="replace").replace("\r\n", "\n")

    def type(self, text):
        time.sleep(0.2)  # the line editor reads once its prompt is out
        os.write(self.fd, text.encode())

    def end(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.fd)


def shell(pg, my):
    home = WORK / "shell-home"
    home.mkdir()
    t = Terminal([f"--run={pg.url(password=None)}"], home)
    try:
        asked = t.until("Password for user reader: ")
        t.type(PASSWORD + "\n")
        prompt = t.until("shop> ")
        check("shell: a password asked at the terminal, not echoed; the prompt names the database",
              asked.endswith("Password for user reader: ") and prompt.endswith("shop> ") and PASSWORD not in prompt,
              asked + prompt)
        t.type(".tables\n")
        tables = t.until("shop> ")
        check("shell: .tables on the server", "big  " in tables and "  Mixed  " in tables and "  spj" in tables, tables)
        t.type(SLOW + "\n")
        t.until(SLOW)
        time.sleep(1.5)
        t.type("\x03")
        cancelled = t.until("shop> ")
        t.type("(SNAME): S WHERE SNAME = 'Smith';\n")
        after = t.until("shop> ")
        check("shell: Ctrl-C cancels the running query and the shell goes on",
              "canceling statement due to user request" in cancelled and "Smith" in after and "(1 row)" in after,
              cancelled + after)
        t.type(f".connect {my.url()}\n")
        switched = t.until("shop> ")
        t.type("(S#, SNAME): S WHERE S# = 'S2';\n")
        mariadb = t.until("shop> ")
        check("shell: .connect goes on with another server, in its dialect",
              "SELECT `S#`, SNAME FROM S WHERE `S#` = 'S2'" in mariadb and "Jones" in mariadb
              and PASSWORD not in switched.replace(f".connect {my.url()}", ""), switched + mariadb)
        t.type(f".connect {my.url(password='wrong-one')}\n")
        refused = t.until("shop> ")
        t.type("REST(S) WHERE S# = 'S1';\n")
        kept = t.until("shop> ")
        check("shell: a .connect that fails keeps the database before",
              "Access denied" in refused and "London" in kept, refused + kept)
        t.type("\x04")
        time.sleep(0.5)
    finally:
        t.end()
    history = (home / ".relsql_history").read_text(errors="replace")
    check("shell: the history keeps .connect's URL without its password",
          PASSWORD not in history and "reader:***@" in history.replace("\\072", ":").replace("\\100", "@"), history)

    t = Terminal([f"--run={my.url(password=None)}"], home)
    try:
        asked = t.until("Password for user reader: ")
        t.type(PASSWORD + "\n")
        prompt = t.until("shop> ")
        check("shell: mariadb asks for the password at the terminal",
              asked.endswith("Password for user reader: ") and prompt.endswith("shop> "), asked + prompt)
        t.type(SLOW + "\n")
        t.until(SLOW)
        time.sleep(1.5)
        t.type("\x03")
        cancelled = t.until("shop> ")
        t.type("(SNAME): S WHERE SNAME = 'Smith';\n")
        after = t.until("shop> ")
        check("shell: Ctrl-C kills the query on mariadb and the shell goes on",
              "Query execution was interrupted" in cancelled and "(1 row)" in after, cancelled + after)
    finally:
        t.end()


def main():
    only = set(sys.argv[2:]) or {"postgresql", "mariadb"}
    (WORK / "home").mkdir()
    try:
        with servers_fixture.Postgres() as pg, servers_fixture.Maria() as my:
            load_setup(pg)
            load_setup(my)
            for server, kind in [(pg, "postgresql"), (my, "mariadb")]:
                load_school(server, kind)
            servers = [(pg, "postgresql"), (my, "mariadb")]
            for server, kind in servers:
                if kind in only:
                    same_rows_as_sqlite(server, kind)
            if "postgresql" in only:
                credentials_postgresql(pg)
                connection_errors_postgresql(pg)
                schema_postgresql(pg)
                lost_connection(pg, "postgresql", lambda: pg.execute(
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'reader'"))
                missing_library(pg, "postgresql", "libpq.so.5", "libpq5")
            if "mariadb" in only:
                credentials_mariadb(my)
                connection_errors_mariadb(my)
                schema_mariadb(my)
                lost_connection(my, "mariadb", lambda: [my.execute(f"KILL {row[0]}") for row in my.query(
                    "SELECT ID FROM information_schema.PROCESSLIST WHERE USER = 'reader'")])
                missing_library(my, "mariadb", "libmariadb.so.3", "libmariadb3")
            for server, kind in servers:
                if kind in only:
                    statement_errors(server, kind)
                    dialect_choice(server, kind)
                    stops_on_server(server, kind)
                    bounded_memory(server, kind)
                    grading(server, kind)
            if only == {"postgresql", "mariadb"}:
                shell(pg, my)
    finally:
        subprocess.run(["rm", "-rf", str(WORK)])
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
