# The peers of the message file tests: one server of a protocol on
# 127.0.0.1 (port 0, the port written to a file), logging what each
# connection sent, exactly, as one Python literal a line.  It ends after a
# number of connections or 30 seconds.
#   peer.py http|pop|smtp|finger PORTFILE LOG COUNT [PORT]
import socket, sys, threading, time

mode, portfile, logname, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
port = int(sys.argv[5]) if len(sys.argv) > 5 else 0
lock = threading.Lock()
logs = {}
here = threading.local()


# Connections are logged in the order they were accepted, whatever order
# their threads end in: a client that closes one connection and opens the
# next does not wait for the server to finish with the first.
def log(data):
    with lock:
        logs.setdefault(here.index, []).append(data)
        with open(logname, "w") as f:
            for i in sorted(logs):
                for d in logs[i]:
                    f.write(repr(d) + "\n")


def recv_until(c, buf, end, timeout=5.0):
    c.settimeout(timeout)
    while end not in buf:
        try:
            d = c.recv(4096)
        except socket.timeout:
            break
        if not d:
            break
        buf += d
    return buf


def http(c):
    got = recv_until(c, b"", b"\r\n\r\n")
    if got.startswith(b"POST") or got.startswith(b"PUT"):
        c.settimeout(0.5)
        try:
            while True:
                d = c.recv(4096)
                if not d:
                    break
                got += d
        except socket.timeout:
            pass
    log(got)
    path = got.split(b" ")[1] if b" " in got else b""
    if got.startswith(b"HEAD"):
        c.sendall(b"HTTP/1.0 204 No Content\r\n\r\n")
    elif path == b"/09":
        c.sendall(b"raw bytes\n")
    elif path.startswith(b"/slow"):
        time.sleep(0.6)
        c.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + path[1:])
    elif path == b"/post":
        c.sendall(b"HTTP/1.0 201 Created\r\nX-Length: %d\r\n\r\n" % len(got.split(b"\r\n\r\n", 1)[1]))
    else:
        c.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nX-Note: a:b\r\n\r\nhello\nsecond line\n")


MAILBOX = [b"Subject: one\r\n\r\n..dotted\r\nplain\r\n",
           b"Subject: two\r\n\r\nsecond\r\n",
           b"Subject: three\r\n\r\nthird\r\n"]


def pop(c):
    got = b""
    f = c.makefile("rb")
    c.sendall(b"+OK ready\r\n")
    deleted = set()
    box = MAILBOX
    while True:
        line = f.readline()
        if not line:
            break
        got += line
        cmd = line.strip().split(b" ")
        verb = cmd[0].upper()
        if verb == b"USER":
            if cmd[1] == b"empty":
                box = []
            c.sendall(b"+OK\r\n")
        elif verb == b"PASS":
            c.sendall(b"-ERR wrong password\r\n" if cmd[1:] == [b"wrong"] else b"+OK\r\n")
        elif verb == b"STAT":
            c.sendall(b"+OK %d 100\r\n" % len(box))
        elif verb == b"LIST":
            n = int(cmd[1])
            if 1 <= n <= len(MAILBOX) and n not in deleted:
                # The second message claims a size of 1 GB.
                size = 1 << 30 if n == 2 else len(MAILBOX[n - 1])
                c.sendall(b"+OK %d %d\r\n" % (n, size))
            else:
                c.sendall(b"-ERR no such message\r\n")
        elif verb == b"RETR":
            n = int(cmd[1])
            c.sendall(b"+OK\r\n" + MAILBOX[n - 1] + b".\r\n")
        elif verb == b"DELE":
            deleted.add(int(cmd[1]))
            c.sendall(b"+OK deleted\r\n")
        elif verb == b"QUIT":
            c.sendall(b"+OK bye\r\n")
            break
        else:
            c.sendall(b"-ERR\r\n")
    log(got)


def smtp(c):
    got = b""
    f = c.makefile("rb")
    c.sendall(b"220-welcome\r\n220 ready\r\n")
    data = False
    while True:
        line = f.readline()
        if not line:
            break
        got += line
        if data:
            if line == b".\r\n":
                data = False
                c.sendall(b"250-first\r\n250 last\r\n")
            continue
        verb = line[:4].upper()
        if verb == b"DATA":
            data = True
            c.sendall(b"354 go ahead\r\n")
        elif verb == b"QUIT":
            c.sendall(b"221 bye\r\n")
            break
        else:
            c.sendall(b"250 ok\r\n")
    log(got)


def finger(c):
    got = recv_until(c, b"", b"\n")
    log(got)
    c.sendall(b"Login: bob\r\nPlan: none\r\n")


def serve(c, index):
    here.index = index
    try:
        globals()[mode](c)
    finally:
        c.close()


s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", port))
s.listen(8)
with open(portfile + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
import os
os.rename(portfile + ".tmp", portfile)
s.settimeout(30)
threads = []
for index in range(count):
    try:
        c, _ = s.accept()
    except socket.timeout:
        break
    t = threading.Thread(target=serve, args=(c, index))
    t.start()
    threads.append(t)
for t in threads:
    t.join()
