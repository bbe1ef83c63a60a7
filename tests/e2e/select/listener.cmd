# The client connects only once the program listens (it writes "ready"),
# sends a line and prints the answer; every wait is bounded.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
"$QENTT" -s "$SRC" || exit 1
"./$NAME" "$port" &
vm=$!
timeout 20 python3 - "$port" <<'PY'
import os, socket, sys, time
for _ in range(400):
    if os.path.exists("ready"):
        break
    time.sleep(0.05)
time.sleep(0.2)
c = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
c.sendall(b"hello\n")
print("client got:", c.makefile().readline().strip())
c.close()
PY
wait $vm
