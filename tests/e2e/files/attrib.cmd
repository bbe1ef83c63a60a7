"$QENTT" -s "$SRC" && "./$NAME" || exit 1
# Under a pseudo-terminal: raw while the program runs, the old modes after.
python3 - "./$NAME" <<'PY'
import os, pty, select, subprocess, sys, termios, time
master, slave = pty.openpty()
before = termios.tcgetattr(slave)
p = subprocess.Popen([sys.argv[1], "tty"], stdin=slave, stdout=slave, stderr=slave, close_fds=True)
out = b""
deadline = time.time() + 20
def pump(until):
    global out
    while until not in out and time.time() < deadline:
        r, _, _ = select.select([master], [], [], 0.2)
        if r:
            try:
                out += os.read(master, 1024)
            except OSError:
                break
pump(b"raw")
lflag = termios.tcgetattr(slave)[3]
print("while raw: icanon", bool(lflag & termios.ICANON), "echo", bool(lflag & termios.ECHO),
      "isig", bool(lflag & termios.ISIG), "opost", bool(termios.tcgetattr(slave)[1] & termios.OPOST))
os.write(master, b"typed\n")
pump(b"line: typed")
p.wait(timeout=20)
after = termios.tcgetattr(slave)
sys.stdout.write(out.decode().replace("\r", ""))
print("modes after equal modes before:", before == after)
PY
