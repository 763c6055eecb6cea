"""relsql reading from a terminal: a line is read at once, so two statements
typed on one line are both translated as soon as the line is complete, and
end of input (Ctrl-D) ends the run with the report of the empty last parse."""
import os, pty, select, sys, time

relsql = sys.argv[1]
pid, fd = pty.fork()
if pid == 0:
    os.execv(relsql, [relsql])

def read_until(text, timeout=10):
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

def fail(message, seen):
    print(message, repr(seen))
    sys.exit(1)

os.write(fd, b'S; T;\n')
seen = read_until(b' T ;\n\n')
if b' S ;\n\n' not in seen or b' T ;\n\n' not in seen:
    fail('both statements of the line must be translated after it:', seen)
os.write(fd, b'U\n')
seen = read_until(b' U ;', timeout=0.5)
if b' U ;' in seen:
    fail('a statement must wait for its end:', seen)
os.write(fd, b';\n')
seen += read_until(b' U ;\n\n')
if b' U ;\n\n' not in seen:
    fail('the statement completed on the next line must be translated:', seen)
os.write(fd, b'\x04')
seen = read_until(b'-><- */')
if not seen.endswith(b'/* syntax error -><- */\n'):
    fail('end of input must give the report of the empty last parse:', seen)
_, status = os.waitpid(pid, 0)
if os.waitstatus_to_exitcode(status) != 0:
    fail('exit status', status)
print('terminal input: ok')
