# Multicast needs a route for the groups: the test makes a network namespace
# of its own, where loopback is the only interface and carries them.
if [ -z "${IN_NETNS:-}" ]; then
  if [ "$(id -u)" = 0 ]; then ns=(unshare --net); else ns=(unshare -rn); fi
  if ! why=$("${ns[@]}" true 2>&1); then
    echo "skipped: no network namespace (${ns[*]}: $why)" >&2
    exit 77
  fi
  IN_NETNS=1 exec "${ns[@]}" bash "$0"
fi
if ! why=$( (ip link set lo up && ip route add 224.0.0.0/4 dev lo) 2>&1); then
  echo "skipped: loopback cannot carry multicast here ($why)" >&2
  exit 77
fi
. ./peers.sh
start_peer closed P1
start_peer closed P2
"$QENTT" -s "$SRC" && "./$NAME" "$P1" "$P2"
