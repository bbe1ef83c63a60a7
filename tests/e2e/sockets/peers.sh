# Sourced by the socket tests' commands: start_peer MODE NAME starts a peer
# of peer.py in the background and sets the variable NAME to its port; every
# peer is stopped when the command ends.
peer_pids=()
start_peer() {
  rm -f "port.$2"
  timeout 60 python3 peer.py "$1" "port.$2" &
  peer_pids+=($!)
  for _ in $(seq 100); do [ -s "port.$2" ] && break; sleep 0.05; done
  printf -v "$2" '%s' "$(cat "port.$2")"
}
stop_peers() { for p in "${peer_pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap stop_peers EXIT
