"""Throwaway PostgreSQL and MariaDB servers for the tests of --run=URL and
--schema=URL: each in a temporary folder of its own, listening on 127.0.0.1
at a free port and on a Unix socket in that folder, with password
authentication for the users the tests make, and stopped (its folder
removed) at the end of a with statement. Started as tests/engines/engines.py
starts its servers, from Debian's packages.

    with servers_fixture.Postgres() as pg:
        pg.execute("CREATE TABLE t (a int)")
        url = pg.url("reader", pg.password, "shop")
"""

import os
import socket
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE / "engines"))
import engines  # noqa: E402

PASSWORD = "s3cret-Pw"  # the password of every user the tests make


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Postgres(engines.PostgreSQL):
    """PostgreSQL on 127.0.0.1 with SSL: the database shop for every user,
    the database sslonly only over SSL; the superuser postgres, trusted on
    the socket only (for the tests' own setup), and reader, with PASSWORD."""

    password = PASSWORD

    def start(self):
        self.driver = engines._driver("psycopg2")
        user = engines._server_user("postgres")
        d = self.make_dir(user)
        log = d / "server.log"
        engines._run([engines.POSTGRESQL_BIN / "initdb", "-D", d / "data", "-A", "trust", "-U", "postgres",
                      "-E", "UTF8", "--locale=C", "--no-sync"], log, user)
        (d / "data" / "pg_hba.conf").write_text(
            "local all postgres trust\n"
            "local all all scram-sha-256\n"
            "hostssl all all 127.0.0.1/32 scram-sha-256\n"
            "hostnossl shop,postgres all 127.0.0.1/32 scram-sha-256\n")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-keyout", d / "server.key", "-out", d / "server.crt"],
                       check=True, capture_output=True)
        for f in ("server.key", "server.crt"):
            os.chmod(d / f, 0o600)
            if user is not None:
                os.chown(d / f, user.pw_uid, user.pw_gid)
        self.port = free_port()
        self.socket_dir = d
        self.serve(
            [engines.POSTGRESQL_BIN / "postgres", "-D", d / "data", "-p", str(self.port), "-k", d,
             "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c", "synchronous_commit=off",
             "-c", "full_page_writes=off", "-c", "ssl=on", "-c", f"ssl_cert_file={d / 'server.crt'}",
             "-c", f"ssl_key_file={d / 'server.key'}", "-c", "password_encryption=scram-sha-256"],
            user, log,
            lambda: self.driver.connect(host=str(d), port=self.port, user="postgres", dbname="postgres"))
        self.db.autocommit = True
        for sql in (f"CREATE ROLE reader LOGIN PASSWORD '{PASSWORD}'", "CREATE DATABASE shop OWNER reader",
                    "CREATE DATABASE sslonly OWNER reader"):
            self.execute(sql)
        self.use("shop")

    def use(self, database):
        """The tests' own connection goes to DATABASE, as the superuser."""
        self.db.close()
        self.db = self.driver.connect(host=str(self.socket_dir), port=self.port, user="postgres", dbname=database)
        self.db.autocommit = True

    def url(self, user="reader", password=PASSWORD, database="shop", params=""):
        secret = f":{password}" if password is not None else ""
        return f"postgresql://{user}{secret}@127.0.0.1:{self.port}/{database}{params}"


class Maria(engines.MariaDB):
    """MariaDB on 127.0.0.1 with SSL: the database shop, and reader, with
    PASSWORD, from 127.0.0.1 and on the socket; root, without a password, on
    the socket only (for the tests' own setup)."""

    password = PASSWORD

    def start(self):
        self.driver = engines._driver("pymysql")
        install = "mariadb-install-db"
        server = "/usr/sbin/mariadbd"
        user = engines._server_user("mysql")
        d = self.make_dir(user)
        log, self.socket = d / "server.log", d / "mysqld.sock"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-keyout", d / "server.key", "-out", d / "server.crt"],
                       check=True, capture_output=True)
        for f in ("server.key", "server.crt"):
            if user is not None:
                os.chown(d / f, user.pw_uid, user.pw_gid)
        engines._run([install, "--no-defaults", f"--datadir={d / 'data'}", "--skip-test-db",
                      "--auth-root-authentication-method=normal", "--skip-name-resolve"], log, user)
        self.port = free_port()
        self.serve(
            [server, "--no-defaults", f"--datadir={d / 'data'}", f"--tmpdir={d}",
             f"--pid-file={d / 'mysqld.pid'}", f"--socket={self.socket}", f"--port={self.port}",
             "--bind-address=127.0.0.1", "--skip-name-resolve", "--character-set-server=utf8mb4",
             "--collation-server=utf8mb4_bin", "--innodb-flush-log-at-trx-commit=0",
             f"--ssl-cert={d / 'server.crt'}", f"--ssl-key={d / 'server.key'}"],
            user, log,
            lambda: self.driver.connect(unix_socket=str(self.socket), user="root", charset="utf8mb4",
                                        autocommit=True))
        for sql in ("CREATE DATABASE shop",
                    f"CREATE USER reader@'127.0.0.1' IDENTIFIED BY '{PASSWORD}'",
                    f"CREATE USER reader@localhost IDENTIFIED BY '{PASSWORD}'",
                    "GRANT ALL ON shop.* TO reader@'127.0.0.1'", "GRANT ALL ON shop.* TO reader@localhost",
                    "GRANT PROCESS ON *.* TO reader@'127.0.0.1'"):
            self.execute(sql)
        self.db.select_db("shop")

    def url(self, user="reader", password=PASSWORD, database="shop", params=""):
        secret = f":{password}" if password is not None else ""
        return f"mariadb://{user}{secret}@127.0.0.1:{self.port}/{database}{params}"
