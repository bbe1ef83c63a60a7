# Sourced by the message file tests' commands: start_peer MODE NAME COUNT
# [PORT] starts a peer of peer.py logging to NAME.log and sets the variable
# NAME to its port; every peer is stopped when the command ends.
peer_pids=()
start_peer() {
  rm -f "port.$2" "$2.log"
  timeout 60 python3 peer.py "$1" "port.$2" "$2.log" "$3" ${4:-} &
  peer_pids+=($!)
  for _ in $(seq 100); do [ -s "port.$2" ] && break; sleep 0.05; done
  printf -v "$2" '%s' "$(cat "port.$2")"
}
stop_peers() { for p in "${peer_pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap stop_peers EXIT
# Each peer ends by itself after its connections; waiting for it keeps its
# log whole.
wait_peers() { for p in "${peer_pids[@]}"; do wait "$p" 2>/dev/null; done; peer_pids=(); }
