# Peers for the socket tests, on 127.0.0.1 only.  Each mode binds port 0,
# writes the port it got to the file named on the command line, serves, and
# ends by itself after a fixed time, so that no test can leave it behind.
#
#   peer.py tcp PORTFILE     TCP: the first line of a connection says what to do
#   peer.py udp PORTFILE     UDP echo
#   peer.py full PORTFILE    TCP that listens with a full backlog, never accepting
#   peer.py closed PORTFILE  a port nothing listens on
import socket
import sys
import threading
import time

LIFETIME = 30


def write_port(path, port):
    with open(path + ".tmp", "w") as f:
        f.write("%d\n" % port)
    import os
    os.rename(path + ".tmp", path)


def read_line(c):
    data = b""
    while not data.endswith(b"\n"):
        b = c.recv(1)
        if not b:
            break
        data += b
    return data.decode().strip()


def serve(c):
    try:
        cmd = read_line(c).split()
        if not cmd:
            return
        if cmd[0] == "ECHO":
            # Lines back as they come, until the client closes.
            buf = b""
            while True:
                b = c.recv(4096)
                if not b:
                    break
                c.sendall(b)
        elif cmd[0] == "SPLIT":
            c.sendall(b"hello ")
            time.sleep(0.2)
            c.sendall(b"world\n")
            read_line(c)
        elif cmd[0] == "BULK":
            c.sendall(b"x" * int(cmd[1]))
            c.sendall(b"")
            read_line(c)
        elif cmd[0] == "TWO":
            c.sendall(b"ab")
        elif cmd[0] == "CLOSE":
            pass
        elif cmd[0] == "SEND":
            c.sendall((" ".join(cmd[1:]) + "\n").encode())
            read_line(c)
    except OSError:
        pass
    finally:
        c.close()


def tcp(path):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    write_port(path, s.getsockname()[1])
    s.settimeout(LIFETIME)
    while True:
        try:
            c, _ = s.accept()
        except OSError:
            return
        c.settimeout(LIFETIME)
        threading.Thread(target=serve, args=(c,), daemon=True).start()


def udp(path):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    write_port(path, s.getsockname()[1])
    s.settimeout(LIFETIME)
    while True:
        try:
            data, addr = s.recvfrom(65535)
        except OSError:
            return
        s.sendto(b"echo:" + data, addr)


def full(path):
    # A backlog of 0 holds one connection; two more fill the queue, so
    # further connection requests go unanswered.
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(0)
    port = s.getsockname()[1]
    fillers = []
    for _ in range(3):
        f = socket.socket()
        f.setblocking(False)
        try:
            f.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        fillers.append(f)
        time.sleep(0.05)
    write_port(path, port)
    time.sleep(LIFETIME)


def closed(path):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    write_port(path, port)


if __name__ == "__main__":
    {"tcp": tcp, "udp": udp, "full": full, "closed": closed}[sys.argv[1]](sys.argv[2])
