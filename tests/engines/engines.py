"""SQL engines for the tests, each started by the test that uses it.

Every engine runs in a temporary folder of its own (its data, its Unix socket,
its log), serves one connection or one bridge process, and is stopped by
stop(), which also removes the folder. Servers listen on a Unix socket only.
They and the bridge processes get a signal when the test's process dies, so
none outlives a test that is killed.

    with engines.make("postgresql") as db:
        for statement in engines.statements(setup_sql):
            db.execute(db.form(statement))
        rows = db.query(db.form("SELECT S# FROM S"))

The SQL the tests are written in is that of H2 in Oracle mode, where names
such as S# need no quotes; form() turns it into what the engine takes.

Engines: h2-oracle (H2 in Oracle mode), h2 (H2 in its own mode), postgresql,
mariadb, sqlite, duckdb.
"""

import ctypes
import importlib
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time
from decimal import Decimal
from pathlib import Path

HERE = Path(__file__).resolve().parent
H2_JAR = Path("/usr/share/java/h2.jar")
POSTGRESQL_BIN = Path("/usr/lib/postgresql/15/bin")
DUCKDB_NODE_PACKAGE = "@duckdb/node-api"

# How long a server may take to accept connections, and a query to run.
START_SECONDS = 60
QUERY_SECONDS = 60


class EngineError(Exception):
    """The engine rejected a statement, or could not run it."""


class StartError(Exception):
    """The engine could not be started."""


# ---- the SQL of the tests, in each engine's form -----------------------------

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<comment>--[^\n]*)
  | (?P<string>'(?:[^']|'')*')
  | (?P<quoted>"(?:[^"]|"")*"|`(?:[^`]|``)*`)
  | (?P<number>\d+(?:\.\d*)?(?:[eE][-+]?\d+)?|\.\d+)
  | (?P<name>[A-Za-z_][A-Za-z0-9_$\#]*)
  | (?P<other>.)
""", re.VERBOSE | re.DOTALL)

PLAIN_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
SET_OPERATORS = {"UNION", "INTERSECT", "EXCEPT", "MINUS"}


def tokens(sql):
    """The tokens of the SQL as (kind, text) pairs; together they are the text."""
    return [(m.lastgroup, m.group()) for m in TOKEN.finditer(sql)]


def statements(script):
    """The statements of a script, without its "--" comments and the ";"s."""
    result, current = [], []
    for kind, text in tokens(script):
        if kind == "comment":
            continue
        if kind == "other" and text == ";":
            result.append("".join(current).strip())
            current = []
        else:
            current.append(text)
    result.append("".join(current).strip())
    return [s for s in result if s]


def quote_names(toks, open_quote, close_quote):
    """Quotes the names that are not plain identifiers (S#, P#, ...), as the
    engine needs them and as relsql writes them for it, and the names quoted
    in the standard way ("TRUE"), which may be keywords."""
    out = []
    for kind, text in toks:
        quoted = kind == "quoted" and text.startswith('"')  # in the standard way
        if quoted:
            text = text[1:-1].replace('""', '"')
            kind = "name"
        if kind == "name" and (quoted or not PLAIN_NAME.fullmatch(text)):
            text = open_quote + text.replace(close_quote, close_quote * 2) + close_quote
            kind = "quoted"
        out.append((kind, text))
    return out


def select_from_bracketed_queries(toks):
    """SQLite takes no bracketed query as an operand of UNION, INTERSECT or
    EXCEPT, but a select from it means the same: (SELECT ...) UNION ... becomes
    SELECT * FROM (SELECT ...) UNION .... SQLite also gives the three operators
    one precedence, so a mix of INTERSECT with the others at one level, which
    it would read otherwise than the other engines, is refused."""
    sig = [i for i, (kind, _) in enumerate(toks) if kind not in ("space", "comment")]

    def text(k):
        return toks[sig[k]][1].upper() if 0 <= k < len(sig) else None

    query = {}  # k -> whether the bracket at sig[k] holds a query

    def holds_query(k):
        if k not in query:
            query[k] = text(k) == "(" and (text(k + 1) == "SELECT" or holds_query(k + 1))
        return query[k]

    out = list(toks)
    levels = [set()]
    for k in range(len(sig)):
        t = text(k)
        if t == "(":
            levels.append(set())
            before = text(k - 1)
            if holds_query(k) and (before is None or before in SET_OPERATORS or before == "ALL"
                                   or (before == "(" and holds_query(k - 1))):
                out[sig[k]] = ("other", "SELECT * FROM (")
        elif t == ")":
            if len(levels) > 1:
                levels.pop()
        elif t in SET_OPERATORS:
            levels[-1].add("INTERSECT" if t == "INTERSECT" else "UNION")
            if len(levels[-1]) > 1:
                raise ValueError("INTERSECT mixed with UNION or EXCEPT without brackets: "
                                 + "".join(t for _, t in toks))
    return out


def text_of(toks):
    return "".join(text for _, text in toks)


# ---- processes ----------------------------------------------------------------

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _server_user(name):
    """The account a server runs as: NAME when we are root (PostgreSQL refuses
    to run as root), else ourselves."""
    if os.geteuid() != 0:
        return None
    try:
        return pwd.getpwnam(name)
    except KeyError:
        raise StartError(f"there is no user {name}; is the server's package installed?")


def _child_setup(user, death_signal):
    parent = os.getpid()

    def setup():
        if user is not None:
            os.setgroups([])
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)
        # After the change of user, which would clear it.
        _libc.prctl(_PR_SET_PDEATHSIG, int(death_signal), 0, 0, 0)
        if os.getppid() != parent:  # died before the signal was set
            os._exit(1)
    return setup


def _spawn(argv, user=None, death_signal=signal.SIGTERM, **kwargs):
    return subprocess.Popen(argv, preexec_fn=_child_setup(user, death_signal),
                            start_new_session=True, **kwargs)


def _exited(process, seconds=0):
    """Whether the process ended, waiting up to SECONDS for it, without
    reaping it: until it is reaped, its id and its group's stay its own."""
    deadline = time.monotonic() + seconds
    while True:
        if process.returncode is not None:
            return True
        try:
            if os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                return True
        except ChildProcessError:
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.02)


def _end(process, sig=None, seconds=0):
    """Ends a process started here and whatever it started: SIG first, when
    given, and up to SECONDS to end by it; then SIGKILL to its process group
    (each process started here leads its own), and it is reaped."""
    if process is None:
        return
    if process.returncode is None:
        if sig is not None and not _exited(process):
            os.kill(process.pid, sig)
            _exited(process, seconds)
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait()


def _run(argv, log, user=None, timeout=120):
    """Runs a setup command (initdb, ...) to its end, its output in LOG."""
    with open(log, "ab") as out:
        p = _spawn(argv, user, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        try:
            done = _exited(p, timeout)
        finally:  # also when we are being stopped
            _end(p)
    if not done:
        raise StartError(f"{argv[0]} took more than {timeout} s\n{_tail(log)}")
    if p.returncode != 0:
        raise StartError(f"{' '.join(map(str, argv))} failed with status {p.returncode}\n{_errors(log)}{_tail(log)}")


def _driver(module):
    """The Python module of a server's driver, which Debian's python3-MODULE holds."""
    try:
        return importlib.import_module(module)
    except ImportError:
        raise StartError(f"{module} is missing: install Debian's python3-{module}")


def _errors(path, lines=10):
    """The first lines of a log that report an error, which its tail (a
    closing text of advice) may not show."""
    try:
        text = Path(path).read_text(errors="replace").splitlines()
    except OSError:
        return ""
    found = [line for line in text if "error" in line.lower()][:lines]
    return "".join("  " + line + "\n" for line in found)


def _tail(path, lines=15):
    try:
        text = Path(path).read_text(errors="replace").splitlines()
    except OSError:
        return ""
    return "\n".join("  " + line for line in text[-lines:])


class Engine:
    """An engine; the subclasses start and stop it and run the statements."""

    name = ""          # for messages, e.g. "PostgreSQL"
    quotes = None      # (open, close) that quote a name, or None: names as written

    def __init__(self):
        self.version = ""
        self.dir = None
        self.log = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def make_dir(self, user=None):
        self.dir = Path(tempfile.mkdtemp(prefix=f"relsql-{type(self).__name__.lower()}-"))
        if user is not None:
            os.chown(self.dir, user.pw_uid, user.pw_gid)
        return self.dir

    def close_log(self):
        if self.log is not None:
            self.log.close()
            self.log = None

    def remove_dir(self):
        if self.dir is not None:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def form(self, sql):
        """SQL written for H2 in Oracle mode, as this engine takes it."""
        toks = tokens(sql)
        if self.quotes:
            toks = quote_names(toks, *self.quotes)
        return text_of(self.adapt(toks))

    def adapt(self, toks):
        """What else the engine needs changed; nothing by default."""
        return toks

    def start(self):
        raise NotImplementedError

    def stop(self):
        raise NotImplementedError

    def execute(self, sql):
        """Runs a statement whose rows, if any, do not matter."""
        self.query(sql)

    def query(self, sql):
        """The rows of the statement, each a tuple of Python values."""
        raise NotImplementedError


class _Bridge:
    """A process that runs statements sent as JSON lines (H2Bridge.java,
    duckdb_bridge.js): a JSON string in, {"rows": [...]} or {"error": ...} out."""

    def __init__(self, argv, log, env=None):
        self.log = log
        self.err = open(log, "ab")
        self.process = _spawn(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=self.err, env=env)
        try:
            hello = self._answer()
            if "version" not in hello:
                raise StartError(hello.get("error", "no version"))
        except BaseException:
            self.close()
            raise
        self.version = hello["version"]

    def _answer(self):
        line = self.process.stdout.readline()
        if not line:
            raise EngineError(f"the bridge process ended\n{_tail(self.log)}")
        try:
            return json.loads(line, parse_float=Decimal)
        except ValueError:
            raise EngineError(f"the bridge process wrote no JSON: {line[:200]!r}")

    def query(self, sql):
        try:
            self.process.stdin.write(json.dumps(sql).encode() + b"\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            raise EngineError(f"the bridge process ended\n{_tail(self.log)}")
        answer = self._answer()
        if "error" in answer:
            raise EngineError(answer["error"])
        return [tuple(row) for row in answer["rows"]]

    def close(self):
        try:
            self.process.stdin.close()  # the end of its input ends it
        except OSError:
            pass
        _exited(self.process, 10)
        _end(self.process)
        self.process.stdout.close()
        self.err.close()


class _BridgeEngine(Engine):
    """An engine in a bridge process of its own (see _Bridge)."""

    def __init__(self):
        super().__init__()
        self.bridge = None

    def start_bridge(self, argv, env=None):
        """Starts the bridge, its errors in bridge.log in our folder."""
        self.bridge = _Bridge(argv, self.dir / "bridge.log", env=env)

    def stop(self):
        if self.bridge is not None:
            self.bridge.close()
            self.bridge = None
        self.remove_dir()

    def query(self, sql):
        return self.bridge.query(sql)


class H2(_BridgeEngine):
    """H2 in memory, through H2Bridge.java: in Oracle mode, where names such as
    S# need no quotes, or in H2's own mode."""

    def __init__(self, oracle_mode):
        super().__init__()
        self.oracle_mode = oracle_mode
        self.name = "H2 (Oracle mode)" if oracle_mode else "H2"
        self.quotes = None if oracle_mode else ('"', '"')

    def start(self):
        if not H2_JAR.is_file():
            raise StartError(f"{H2_JAR} is missing: install Debian's libh2-java")
        for tool in ("java", "javac"):
            if not shutil.which(tool):
                raise StartError(f"{tool} is missing: install Debian's default-jdk-headless")
        d = self.make_dir()
        _run(["javac", "-d", str(d / "classes"), str(HERE / "H2Bridge.java")], d / "javac.log")
        url = "jdbc:h2:mem:" + (";MODE=Oracle" if self.oracle_mode else "")
        self.start_bridge(["java", "-cp", f"{H2_JAR}:{d / 'classes'}", "H2Bridge", url])
        self.version = "H2 " + self.bridge.version


class DuckDB(_BridgeEngine):
    """DuckDB in memory, through duckdb_bridge.js on Node.js with the npm
    package @duckdb/node-api from NODE_MODULES."""

    name = "DuckDB"
    quotes = ('"', '"')

    def __init__(self, node_modules):
        super().__init__()
        self.node_modules = Path(node_modules)

    def start(self):
        if not shutil.which("node"):
            raise StartError("node is missing: install Debian's nodejs")
        if not (self.node_modules / DUCKDB_NODE_PACKAGE / "package.json").is_file():
            raise StartError(f"{DUCKDB_NODE_PACKAGE} is not in {self.node_modules}: "
                             f"./dev test installs it")
        self.make_dir()
        env = dict(os.environ, NODE_PATH=str(self.node_modules))
        self.start_bridge(["node", str(HERE / "duckdb_bridge.js")], env=env)
        self.version = self.bridge.version


class SQLite(Engine):
    """SQLite in memory, through Python's sqlite3 module."""

    name = "SQLite"
    quotes = ('"', '"')

    def __init__(self):
        super().__init__()
        self.db = None

    def adapt(self, toks):
        return select_from_bracketed_queries(toks)

    def start(self):
        import sqlite3
        self.sqlite3 = sqlite3
        self.db = sqlite3.connect(":memory:", isolation_level=None)
        self.version = "SQLite " + sqlite3.sqlite_version

    def stop(self):
        if self.db is not None:
            self.db.close()
            self.db = None

    def query(self, sql):
        try:
            cursor = self.db.execute(sql)
            return [tuple(row) for row in cursor.fetchall()]
        except self.sqlite3.Error as e:
            raise EngineError(str(e))


class _Server(Engine):
    """An engine that is a server process of its own, in our folder, reached
    on its Unix socket through a Python driver (psycopg2, pymysql)."""

    # Set by each server: the signal that asks it to shut down, and how long
    # it may take to do so before it is killed. The server also gets the
    # signal when the test's process dies.
    stop_signal = None
    stop_seconds = None

    def __init__(self):
        super().__init__()
        self.driver = None  # the driver's module
        self.server = None
        self.db = None

    def serve(self, argv, user, log, connect):
        """Starts the server, its output in LOG, and tries CONNECT(), which gives
        a connection to it, until the server answers: for up to START_SECONDS,
        and only while the server runs."""
        program = Path(argv[0]).name
        self.log = open(log, "ab")
        self.server = _spawn(argv, user, self.stop_signal, stdin=subprocess.DEVNULL,
                             stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + START_SECONDS
        while True:
            if _exited(self.server):
                raise StartError(f"{program} stopped\n{_tail(log)}")
            try:
                self.db = connect()
                return
            except self.driver.OperationalError:
                if time.monotonic() > deadline:
                    raise StartError(f"{program} does not answer after {START_SECONDS} s\n{_tail(log)}")
                time.sleep(0.05)

    def stop(self):
        if self.db is not None:
            try:
                self.db.close()
            except self.driver.Error:  # the connection was already broken
                pass
            self.db = None
        _end(self.server, self.stop_signal, self.stop_seconds)
        self.server = None
        self.close_log()
        self.remove_dir()

    def query(self, sql):
        try:
            with self.db.cursor() as cursor:
                cursor.execute(sql)
                return [tuple(row) for row in cursor.fetchall()] if cursor.description else []
        except self.driver.Error as e:
            raise EngineError(self.error_text(e))

    def error_text(self, error):
        """The driver's error as the message of an EngineError."""
        raise NotImplementedError


class PostgreSQL(_Server):
    """A PostgreSQL cluster of its own, made by initdb, on a Unix socket."""

    name = "PostgreSQL"
    quotes = ('"', '"')
    stop_signal = signal.SIGINT  # a fast shutdown, as pg_ctl -m fast
    stop_seconds = 30

    def start(self):
        self.driver = _driver("psycopg2")
        for tool in ("initdb", "postgres"):
            if not (POSTGRESQL_BIN / tool).is_file():
                raise StartError(f"{POSTGRESQL_BIN / tool} is missing: install Debian's postgresql")
        user = _server_user("postgres")
        d = self.make_dir(user)
        log = d / "server.log"
        _run([POSTGRESQL_BIN / "initdb", "-D", d / "data", "-A", "trust", "-U", "postgres",
              "-E", "UTF8", "--locale=C", "--no-sync"], log, user)
        # No TCP at all: the socket in our folder is the only way in. The data
        # is thrown away, so nothing needs to reach the disk.
        self.serve(
            [POSTGRESQL_BIN / "postgres", "-D", d / "data", "-p", "5432", "-k", d,
             "-c", "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off",
             "-c", "full_page_writes=off", "-c", f"statement_timeout={QUERY_SECONDS}s"],
            user, log,
            lambda: self.driver.connect(host=str(d), port=5432, user="postgres", dbname="postgres"))
        self.db.autocommit = True
        self.version = "PostgreSQL " + self.query("SHOW server_version")[0][0]

    def error_text(self, error):
        return str(error).strip()


class MariaDB(_Server):
    """A MariaDB server of its own, made by mariadb-install-db, on a Unix
    socket, with a database whose text compares case by case like the other
    engines'."""

    name = "MariaDB"
    quotes = ("`", "`")
    stop_signal = signal.SIGTERM  # a normal shutdown, as mariadb-admin shutdown
    stop_seconds = 60

    def start(self):
        self.driver = _driver("pymysql")
        install = shutil.which("mariadb-install-db")
        server = shutil.which("mariadbd", path="/usr/sbin:/usr/bin")
        if not install or not server:
            raise StartError("mariadb-install-db or mariadbd is missing: install Debian's mariadb-server")
        user = _server_user("mysql")
        d = self.make_dir(user)
        log, socket = d / "server.log", d / "mysqld.sock"
        _run([install, "--no-defaults", f"--datadir={d / 'data'}", "--skip-test-db",
              "--auth-root-authentication-method=normal", "--skip-name-resolve"], log, user)
        self.serve(
            [server, "--no-defaults", f"--datadir={d / 'data'}", f"--tmpdir={d}",
             f"--pid-file={d / 'mysqld.pid'}", f"--socket={socket}", "--skip-networking",
             "--skip-name-resolve", "--character-set-server=utf8mb4", "--collation-server=utf8mb4_bin",
             "--innodb-flush-log-at-trx-commit=0", f"--max-statement-time={QUERY_SECONDS}"],
            user, log,
            lambda: self.driver.connect(unix_socket=str(socket), user="root", charset="utf8mb4",
                                        autocommit=True))
        self.execute("CREATE DATABASE acceptance")
        self.db.select_db("acceptance")
        self.version = "MariaDB " + self.query("SELECT VERSION()")[0][0]

    def error_text(self, error):
        return " ".join(map(str, error.args))


ENGINES = ("h2-oracle", "h2", "postgresql", "mariadb", "sqlite", "duckdb")


def make(name, node_modules=None):
    """The engine of that name, not yet started."""
    if name == "h2-oracle":
        return H2(oracle_mode=True)
    if name == "h2":
        return H2(oracle_mode=False)
    if name == "postgresql":
        return PostgreSQL()
    if name == "mariadb":
        return MariaDB()
    if name == "sqlite":
        return SQLite()
    if name == "duckdb":
        return DuckDB(node_modules)
    raise ValueError(f"unknown engine {name}; engines: {', '.join(ENGINES)}")
