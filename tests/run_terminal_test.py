"""relsql --run with a user at a terminal, and Ctrl-C.

At a terminal the statements are typed at the prompt "relsql> " (on standard
error), a statement that goes on over more lines is continued at "   ...> ",
each statement runs as soon as its ";" is entered, the lines typed are kept
in $HOME/.relsql_history and Ctrl-D ends the run. Ctrl-C stops the query
running and relsql goes back to the prompt; at the prompt it drops the line
typed. Not at a terminal, Ctrl-C (SIGINT) ends the run with status 130."""
import os, pty, re, select, signal, subprocess, sys, tempfile, termios, time

relsql = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
suppliers = os.path.join(here, '..', 'examples', 'suppliers.sql')

passed = failed = 0

def check(name, ok, seen=b''):
    global passed, failed
    if ok:
        passed += 1
        print('ok  ', name)
    else:
        failed += 1
        print('FAIL', name, repr(seen[-2000:]) if seen else '')
    return ok

pending = {}  # per terminal, what was read past the text last waited for

def read_until(fd, text, timeout=10):
    """What the terminal shows up to the end of text's first appearance, or
    all it shows in timeout seconds."""
    seen = pending.pop(fd, b'')
    deadline = time.time() + timeout
    while text not in seen.replace(b'\r\n', b'\n') and time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    seen = seen.replace(b'\r\n', b'\n')
    at = seen.find(text)
    if at >= 0 and seen[at + len(text):]:
        pending[fd] = seen[at + len(text):]
        seen = seen[:at + len(text)]
    return seen

def wait_exit(pid, timeout=10):
    """The exit status of pid, or None when it has not ended in time."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        time.sleep(0.05)
    return None

def canonical(fd, wanted=True, timeout=10):
    """Whether the terminal is in canonical mode (its own line editing, as
    while a statement runs) or not (the line editor reads), as wanted,
    within timeout seconds."""
    deadline = time.time() + timeout
    while bool(termios.tcgetattr(fd)[3] & termios.ICANON) != wanted:
        if time.time() > deadline:
            return False
        time.sleep(0.001)
    return True

def press(fd, key):
    """Types a control key at the prompt as a user does: once the editor
    reads. libedit writes its prompt before it turns canonical mode off, and
    a key typed in between is taken by the terminal itself."""
    canonical(fd, False)
    os.write(fd, key)

class Session:
    """relsql --run=source on a new terminal, HOME=home; standard output
    goes to stdout_file when there is one. In a with statement: a session
    that has not ended by its end is killed."""
    def __init__(self, source, home, stdout_file=None, operands=()):
        self.ended = False
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                if stdout_file:
                    out = os.open(stdout_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                    os.dup2(out, 1)
                env = dict(os.environ, HOME=home)
                os.execve(relsql, [relsql, '--run=' + source, *operands], env)
            finally:
                os._exit(127)

    def exit_code(self):
        """relsql's exit code once it has ended, or None when it has not
        ended within 10 seconds."""
        status = wait_exit(self.pid)
        if status is None:
            return None
        self.ended = True
        return os.waitstatus_to_exitcode(status)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        if not self.ended:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.fd)

def history_lines(home):
    """The lines of $HOME/.relsql_history, with libedit's octal escapes
    (\\040 for a blank) decoded."""
    try:
        with open(os.path.join(home, '.relsql_history'), encoding='utf-8', errors='replace') as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    return [re.sub(r'\\([0-7]{3})', lambda m: chr(int(m.group(1), 8)), line) for line in lines]

# A statement is typed, one is typed over two lines, Ctrl-D ends the run.
def typed_statements(work):
    home = os.path.join(work, 'home1')
    os.mkdir(home)
    with Session(suppliers, home) as t:
        fd = t.fd
        seen = read_until(fd, b'relsql> ')
        check('terminal: the prompt "relsql> " comes first', seen.endswith(b'relsql> '), seen)

        os.write(fd, b'(S#): S;\n')
        seen = read_until(fd, b'(5 rows)\n')
        rows = [line for line in seen.split(b'\n') if re.fullmatch(rb'S[1-5] *', line)]
        check('terminal: a statement shows its table as soon as its line is entered',
              b'(5 rows)\n' in seen and sorted(set(rows)) == [b'S1', b'S2', b'S3', b'S4', b'S5'], seen)
        seen = read_until(fd, b'relsql> ')
        check('terminal: the prompt comes back after the table', seen.endswith(b'relsql> '), seen)

        os.write(fd, b'(S#, SNAME):\n')
        seen = read_until(fd, b'   ...> ')
        seen += read_until(fd, b'rows)', timeout=0.5)
        check('terminal: a statement not ended at its first line continues at "   ...> " and does not run yet',
              seen.endswith(b'\n   ...> ') and b'rows)' not in seen, seen)
        os.write(fd, b"REST(S) WHERE CITY = 'Paris';\n")
        seen = read_until(fd, b'(2 rows)\n')
        check('terminal: the statement runs when its line with ";" is entered',
              b'(2 rows)\n' in seen and b'Jones' in seen and b'Blake' in seen and b'Smith' not in seen, seen)
        seen = read_until(fd, b'relsql> ')

        os.write(fd, b'/* a comment\n')
        seen = read_until(fd, b'   ...> ')
        check('terminal: a comment not closed at the end of its line continues at "   ...> "',
              seen.endswith(b'a comment\n   ...> '), seen)
        os.write(fd, b'*/ (S#): REST(S) WHERE CITY = \'Athens\';\n')
        seen = read_until(fd, b'(1 row)\n')
        check('terminal: the statement after the comment runs', b'S5' in seen and b'(1 row)\n' in seen, seen)
        seen = read_until(fd, b'relsql> ')

        press(fd, b'\x04')
        code = t.exit_code()
        check('terminal: Ctrl-D at the prompt ends relsql with status 0', code == 0, str(code).encode())
        lines = history_lines(home)
        check('terminal: $HOME/.relsql_history holds the statements typed, one entry each',
              all(line in lines for line in ['(S#): S;', "(S#, SNAME):\nREST(S) WHERE CITY = 'Paris';"]),
              repr(lines).encode())

    # The statement typed over two lines comes back whole.
    with Session(suppliers, home) as t:
        fd = t.fd
        read_until(fd, b'relsql> ')
        press(fd, b'\x1b[A')  # up: the last statement
        press(fd, b'\x1b[A')  # and the one before it
        press(fd, b'\r')
        seen = read_until(fd, b'(2 rows)\n')
        check('terminal: a statement recalled from the history runs whole', b'(2 rows)\n' in seen and b'Jones' in seen, seen)
        read_until(fd, b'relsql> ')
        press(fd, b'\x04')
        t.exit_code()

# N, M and O have 2000 rows each: the product of the three is 8e9 rows,
# through which a condition that no row meets, and that no single table can
# decide, takes far longer than any wait here.
SLOW_SETUP = '''CREATE TABLE N AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) SELECT x AS A FROM c;
CREATE TABLE M AS SELECT A AS B FROM N;
CREATE TABLE O AS SELECT A AS C FROM N;
'''
SLOW = b'(N TIMES M TIMES O) WHERE A < B AND B < C AND C < A;\n'

# Ctrl-C at a terminal, with standard output in a file: the terminal shows
# only standard error.
def interrupt_at_terminal(work, slow):
    home = os.path.join(work, 'home2')
    os.mkdir(home)
    out = os.path.join(work, 'out2')
    with Session(slow, home, out) as t:
        fd = t.fd
        seen = read_until(fd, b'relsql> ')
        check('terminal, output in a file: the prompt is on standard error', seen.endswith(b'relsql> '), seen)

        # Typed once the editor reads, so that its echo is the editor's own:
        # the line is then the editor's when Ctrl-C comes.
        press(fd, b'garbage')
        read_until(fd, b'garbage')
        press(fd, b'\x03')
        seen = read_until(fd, b'relsql> ')
        check('terminal: Ctrl-C at the prompt gives a new prompt', seen.endswith(b'relsql> '), seen)

        os.write(fd, SLOW)
        read_until(fd, SLOW)
        time.sleep(1)
        os.write(fd, b'\x03')
        seen = read_until(fd, b'relsql> ', timeout=15)
        check('terminal: Ctrl-C stops the query running, reports it and gives the prompt again',
              b'interrupted' in seen and seen.endswith(b'relsql> '), seen)

        os.write(fd, b'(A): N WHERE A < 3;\n')
        seen = read_until(fd, b'relsql> ')
        with open(out, 'rb') as f:
            results = f.read()
        check('terminal: the next statement runs after Ctrl-C (the line dropped at the prompt is not part of it)',
              seen.endswith(b'relsql> ') and re.search(rb'\n1\n2\n\(2 rows\)\n', results) is not None
              and b'error' not in seen, seen + b'\n--- stdout:\n' + results)

        press(fd, b'\x04')
        code = t.exit_code()
        # The interrupted statement failed: status 1.
        check('terminal: Ctrl-D ends relsql after Ctrl-C, with status 1 for the statement interrupted', code == 1,
              str(code).encode())
        with open(out, 'rb') as f:
            results = f.read()
        check('terminal: standard output holds no prompt', b'relsql>' not in results and b'...>' not in results,
              results)

# Ctrl-D typed while a statement runs: the terminal is in canonical mode
# then and hands the editor a NUL byte for it. relsql ends once the
# statement has run. relsql is stopped while the key is typed, so that the
# statement cannot end first.
def ctrl_d_typed_ahead(work, slow):
    home = os.path.join(work, 'home4')
    os.mkdir(home)
    with Session(slow, home) as t:
        fd = t.fd
        read_until(fd, b'relsql> ')
        line = b'(N TIMES M) WHERE A < B AND B < A;\n'
        # Typed once the editor reads: typed before, the terminal still in
        # canonical mode would echo it, and the editor could turn that mode
        # off after the wait below saw it on.
        press(fd, line)
        read_until(fd, line)
        canonical(fd)
        os.kill(t.pid, signal.SIGSTOP)
        running = canonical(fd, timeout=0)
        os.write(fd, b'\x04')
        os.kill(t.pid, signal.SIGCONT)
        seen = read_until(fd, b'(0 rows)')
        code = t.exit_code()
        check('terminal: Ctrl-D typed while a statement runs ends relsql after it',
              running and b'(0 rows)' in seen and code == 0,
              seen + ('\ncanonical mode when typed: %s, status %s' % (running, code)).encode())

def interrupt(child):
    """Sends SIGINT to child: its exit status, or None when it has not ended
    within 10 seconds."""
    child.send_signal(signal.SIGINT)
    try:
        return child.wait(timeout=10)
    except subprocess.TimeoutExpired:
        return None

def end(child):
    """Kills child if it still runs, and closes its pipes."""
    if child.poll() is None:
        child.kill()
        child.wait()
    for pipe in (child.stdin, child.stdout):
        if pipe:
            pipe.close()

# Ctrl-C (SIGINT) with the statements read from a pipe.
def interrupt_not_at_terminal(work, slow):
    with open(os.path.join(work, 'err3'), 'wb') as err:
        child = subprocess.Popen([relsql, '--run=' + slow], stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=err)
        try:
            child.stdin.write(SLOW)
            child.stdin.flush()  # the pipe stays open: relsql is not at the end of its input
            time.sleep(1.5)
            running = child.poll() is None
            status = interrupt(child)
            check('pipe: SIGINT during a query ends relsql with status 130',
                  running and status == 130, ('running %s, status %s' % (running, status)).encode())
        finally:
            end(child)

# SIGINT while relsql waits for more of an open pipe, with no query running.
def interrupt_reading_a_pipe(work):
    child = subprocess.Popen([relsql, '--run=' + suppliers], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        child.stdin.write(b'(S#): S;\n(CITY):')
        child.stdin.flush()
        answered = read_until(child.stdout.fileno(), b'(5 rows)\n')  # it runs, and waits for more
        running = child.poll() is None and answered.endswith(b'(5 rows)\n')
        status = interrupt(child)
        check('pipe: SIGINT while reading, with no query running, ends relsql with status 130',
              running and status == 130, ('running %s, status %s' % (running, status)).encode())
    finally:
        end(child)

# "-" for standard input is the same as no operand: at a terminal, a prompt.
def dash_operand(work):
    home = os.path.join(work, 'home3')
    os.mkdir(home)
    with Session(suppliers, home, operands=['-']) as t:
        fd = t.fd
        seen = read_until(fd, b'relsql> ')
        check('terminal: with the operand "-" too, relsql prompts', seen.endswith(b'relsql> '), seen)
        press(fd, b'\x04')
        t.exit_code()

# The dot commands at the prompt: each one's output, and that it is no
# statement; .quit ends relsql.
def dot_commands(work):
    home = os.path.join(work, 'home_dots')
    os.mkdir(home)
    source = os.path.join(work, 'nulls.sql')
    with open(source, 'w') as f:
        f.write("CREATE TABLE T (A INT, B VARCHAR(5));\nINSERT INTO T VALUES (1, NULL);\n")
    with Session(source, home) as t:
        fd = t.fd
        read_until(fd, b'relsql> ')
        def command(line, until=b'relsql> '):
            press(fd, line)
            return read_until(fd, until)
        seen = command(b'.tables\n')
        check('terminal: .tables lists the tables', b'\nT\n' in seen, seen)
        seen = command(b'.schema t\n')
        check('terminal: .schema NAME shows its columns and their types', b'T (A INT, B VARCHAR(5))\n' in seen, seen)
        seen = command(b'T;\n')
        check('terminal: a NULL is an empty cell', re.search(rb'\n1 \| *\n\(1 row\)', seen) is not None, seen)
        command(b'.nullvalue (null)\n')
        seen = command(b'T;\n')
        check('terminal: .nullvalue sets what a NULL shows', b'1 | (null)' in seen, seen)
        command(b'.mode csv\n')
        seen = command(b'(A): T;\n')
        check('terminal: .mode csv shows the results as CSV',  # CSV ends its lines with CR LF
              re.search(rb'\nA\r?\n1\r?\n', seen) is not None and b'(1 row)' not in seen, seen)
        command(b'.mode table\n')
        command(b'.timer on\n')
        seen = command(b'(A): T;\n')
        check('terminal: .timer on shows the time a statement took', re.search(rb'Run time: [0-9.]+ s\n', seen) is not None, seen)
        command(b'.timer off\n')
        seen = command(b'.notation\n')
        check('terminal: .notation names the notation, keywords at first', re.search(rb'\nkeywords\r?\n', seen) is not None, seen)
        command(b'.notation textbook\n')
        seen = command(b'pi A (T);\n')  # which the keyword language refuses
        check('terminal: after .notation textbook a statement of the textbook notation is read', b'error' not in seen, seen)
        seen = command(b'.notation\n')
        check('terminal: .notation names the notation it changed to', re.search(rb'\ntextbook\r?\n', seen) is not None, seen)
        command(b'.notation keywords\n')
        seen = command(b'(A): T;\n')
        check('terminal: .notation keywords reads the keyword language again', b'(1 row)' in seen, seen)
        press(fd, b'(A): REST(T)\n')
        read_until(fd, b'   ...> ')
        press(fd, b'\x03')  # Ctrl-C at the continuation prompt
        seen = read_until(fd, b'relsql> ')
        seen += command(b'(B): T;\n')
        check('terminal: Ctrl-C at "   ...> " drops the statement typed so far, with no report',
              b'(1 row)' in seen and b'error' not in seen and b'REST(T)' not in seen.split(b'relsql> ', 1)[-1], seen)
        script = os.path.join(work, 'more.ra')
        with open(script, 'w') as f:
            f.write('.mode table\n(B): T;\n')
        seen = command(b'.read ' + script.encode() + b'\n', b'(1 row)\n')
        check('terminal: .read FILE reads its commands and statements',  # .mode table, after csv
              b': (B): T;\n' in seen and b'\n(null)\n(1 row)\n' in seen, seen)
        read_until(fd, b'relsql> ')
        seen = command(b'.read ' + script.encode() + b'.missing\n')
        check('terminal: .read of a FILE that cannot be read says why', b'No such file or directory' in seen, seen)
        seen = command(b'.frobnicate\n')
        check('terminal: an unknown command is an error that lists the commands',
              b'unknown command .frobnicate' in seen and b'.schema [NAME]' in seen, seen)
        press(fd, b'.quit\n')
        code = t.exit_code()
        check('terminal: .quit ends relsql, and the statement dropped counts as no failure', code == 0, str(code).encode())

# The history: a statement typed twice in a row is one entry; .read is an
# entry and the commands of its FILE, whose last line has no line feed, are
# none; a statement dropped by Ctrl-C at "   ...> " is none, and its error
# counts for nothing.
def history_entries(work):
    home = os.path.join(work, 'home_history')
    os.mkdir(home)
    script = os.path.join(work, 'csv.ra')
    with open(script, 'w') as f:
        f.write('.mode csv\n(CITY): S;')
    with Session(suppliers, home) as t:
        fd = t.fd
        read_until(fd, b'relsql> ')
        for _ in range(2):
            press(fd, b'(CITY): S;\n')
            read_until(fd, b'(3 rows)\n')
            read_until(fd, b'relsql> ')
        press(fd, b'.read ' + script.encode() + b'\n')
        seen = read_until(fd, b'relsql> ')
        check('terminal: .read FILE runs its last line without a line feed',
              b'\nCITY\nLondon\nParis\nAthens\nrelsql> ' in seen.replace(b'\r', b''), seen)
        press(fd, b'(CITY): REST(S)\n')
        read_until(fd, b'   ...> ')
        press(fd, b'\x03')
        read_until(fd, b'relsql> ')
        press(fd, b'\x04')
        seen = read_until(fd, b' warning', timeout=2)  # the summary, if there is one
        code = t.exit_code()
        check('terminal: a statement dropped by Ctrl-C counts no error', code == 0 and b'error' not in seen,
              seen + ('\nstatus %s' % code).encode())
        lines = history_lines(home)
        check('terminal: the history holds a statement typed twice once, .read but not its commands, no dropped line',
              lines == ['_HiStOrY_V2_', '(CITY): S;', '.read ' + script], repr(lines).encode())

# A comment of SQL ("--" to the end of the line) at the prompt is a comment:
# the prompt stays "relsql> ", and a dot command may follow.
def sql_comment_at_prompt(work):
    home = os.path.join(work, 'home5')
    os.mkdir(home)
    with Session(suppliers, home) as t:
        fd = t.fd
        read_until(fd, b'relsql> ')
        os.write(fd, b'-- my homework\n')
        seen = read_until(fd, b'homework\n')
        seen += read_until(fd, b'> ')
        check('terminal: a -- comment at the prompt is no statement begun', seen.endswith(b'homework\nrelsql> '), seen)
        os.write(fd, b'.mode csv\n')
        read_until(fd, b'relsql> ')
        os.write(fd, b"(S#): REST(S) WHERE CITY = 'Athens';\n")
        seen = read_until(fd, b'S5')
        check('terminal: the dot command after a -- comment runs', re.search(rb'\nS#\r?\nS5$', seen) is not None, seen)
        read_until(fd, b'relsql> ')
        press(fd, b'\x04')
        t.exit_code()

# Tab turns the backslash name before the cursor into its symbol, from the
# textbook notation's table, at the line's end or within it; a name the
# table lacks, or none, stays as typed and rings the bell, as Tab did
# before. Characters past ASCII are kept as typed. Each shows in the
# statement echoed, within a comment.
def tab_symbols(work):
    home = os.path.join(work, 'home_tab')
    os.mkdir(home)
    cases = [
        ('Tab after \\sigma at the end of the line', b'(S#): /* \\sigma\t */ S;\n', '/* σ */', False),
        ('Tab after \\leq within the line', b'(S#): /* \\leq */\x1b[D\x1b[D\x1b[D\t\x05 S;\n', '/* ≤ */', False),
        ('Tab after a name the table lacks', b'(S#): /* \\sigmax\t */ S;\n', '/* \\sigmax */', True),
        ('Tab after no backslash name', b'(S#): /* sigma\t */ S;\n', '/* sigma */', True),
        ('letters past ASCII typed', '(S#): /* Zürich ≠ σ */ S;\n'.encode(), '/* Zürich ≠ σ */', False),
    ]
    with Session(suppliers, home) as t:
        fd = t.fd
        read_until(fd, b'relsql> ')
        for name, keys, echoed, bell in cases:
            press(fd, keys)
            seen = read_until(fd, b'relsql> ')
            check('terminal: ' + name, (': (S#): %s S;\n' % echoed).encode() in seen and b'(5 rows)' in seen
                  and (b'\x07' in seen) == bell, seen)
        press(fd, b'\x04')
        check('terminal: Tab and its symbols leave the session to end with status 0', t.exit_code() == 0)

with tempfile.TemporaryDirectory() as work:
    tab_symbols(work)
    history_entries(work)
    dot_commands(work)
    slow = os.path.join(work, 'slow.sql')
    with open(slow, 'w') as f:
        f.write(SLOW_SETUP)
    typed_statements(work)
    dash_operand(work)
    interrupt_at_terminal(work, slow)
    ctrl_d_typed_ahead(work, slow)
    interrupt_not_at_terminal(work, slow)
    interrupt_reading_a_pipe(work)
    sql_comment_at_prompt(work)

print('%d passed, %d failed' % (passed, failed))
sys.exit(1 if failed else 0)
