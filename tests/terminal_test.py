"""relsql reading from a terminal, as standard input and as the operand "-":
a line is read at once, so two statements typed on one line are both
translated as soon as the line is complete, and end of input (Ctrl-D) ends
the run with the report of the empty last parse. A statement that fails
gives its comment with its line, and the report on standard error right
after it."""
import os, pty, select, sys, time

relsql = sys.argv[1]

def read_until(fd, text, timeout=10):
    seen = b''
    deadline = time.time() + timeout
    while text not in seen.replace(b'\r\n', b'\n') and time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                seen += os.read(fd, 4096)
            except OSError:
                break
    return seen.replace(b'\r\n', b'\n')

def fail(operands, message, seen):
    print(' '.join(['relsql'] + operands) + ':', message, repr(seen))
    sys.exit(1)

def start(operands, no_color='1'):
    """relsql on a new terminal with NO_COLOR=no_color, or without NO_COLOR
    when no_color is None."""
    pid, fd = pty.fork()
    if pid == 0:
        env = {k: v for k, v in os.environ.items() if k != 'NO_COLOR'}
        if no_color is not None:
            env['NO_COLOR'] = no_color
        os.execve(relsql, [relsql] + operands, env)
    return pid, fd

def finish(pid, operands, what):
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        fail(operands, 'exit status', status)
    print(' '.join(['relsql'] + operands) + ': ' + what + ' ok')

def session(operands):
    pid, fd = start(operands)
    os.write(fd, b'S; T;\n')
    seen = read_until(fd, b' T ;\n\n')
    if b' S ;\n\n' not in seen or b' T ;\n\n' not in seen:
        fail(operands, 'both statements of the line must be translated after it:', seen)
    os.write(fd, b'S T U;\n')
    seen = read_until(fd, b'was skipped)\n')
    comment, report = seen.find(b'/* syntax error ->;<- */\n'), seen.find(b"<stdin>:2:5: error: unexpected 'U'")
    if not 0 <= comment < report:
        fail(operands, 'a report on standard error must follow its comment at once:', seen)
    os.write(fd, b'S T U\n')
    seen = read_until(fd, b'/* syntax error ->U<- */\n')
    if not seen.endswith(b'/* syntax error ->U<- */\n'):
        fail(operands, 'the comment of a statement that failed must come with the line:', seen)
    os.write(fd, b';\n')
    seen = read_until(fd, b'was skipped)\n')
    os.write(fd, b'U\n')
    seen = read_until(fd, b' U ;', timeout=0.5)
    if b' U ;' in seen:
        fail(operands, 'a statement must wait for its end:', seen)
    os.write(fd, b';\n')
    seen += read_until(fd, b' U ;\n\n')
    if b' U ;\n\n' not in seen:
        fail(operands, 'the statement completed on the next line must be translated:', seen)
    os.write(fd, b'\x04')
    seen = read_until(fd, b'relsql: 2 errors, 0 warnings\n')
    if not seen.endswith(b'/* syntax error -><- */\nrelsql: 2 errors, 0 warnings\n'):
        fail(operands, 'end of input must give the report of the empty last parse:', seen)
    finish(pid, operands, 'terminal input')

# A last line without a line feed, ended by Ctrl-D twice, is read with the
# end of input: every statement on it is translated, then the report of the
# empty last parse.
def last_line_without_line_feed(operands):
    pid, fd = start(operands)
    os.write(fd, b'S;T;')
    time.sleep(0.2)
    os.write(fd, b'\x04')
    time.sleep(0.2)
    os.write(fd, b'\x04')
    seen = read_until(fd, b'/* syntax error -><- */\n')
    if b' S ;\n\n' not in seen or b' T ;\n\n' not in seen or not seen.endswith(b'/* syntax error -><- */\n'):
        fail(operands, 'S;T; ended by Ctrl-D twice must give both statements, then the last report:', seen)
    finish(pid, operands, 'a last line without a line feed')

# At a terminal the diagnostics are coloured, unless NO_COLOR is set and
# not empty.
def colour(no_color):
    pid, fd = start([], no_color)
    os.write(fd, b'S T U;\n')
    seen = read_until(fd, b'was skipped)\n')
    plain = bool(no_color)
    coloured = b'\033[1;31merror:\033[0m' in seen
    if coloured == plain or (plain and b'\033[' in seen):
        fail(['NO_COLOR=%r' % no_color], 'colour at a terminal only without NO_COLOR or with it empty:', seen)
    os.write(fd, b'\x04')
    os.waitpid(pid, 0)
    print('relsql with NO_COLOR=%r: colour ok' % no_color)

session([])
session(['-'])
colour(None)
colour('')
colour('1')
last_line_without_line_feed([])
