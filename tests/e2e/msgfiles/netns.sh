# Sourced by the tests that need a private network namespace (port 25
# free, name lookups that cannot leave the machine): re-runs the sourcing
# command inside one, with only lo up, or exits 77 saying why it cannot.
if [ -z "${VQ_IN_NETNS:-}" ]; then
  if [ "$(id -u)" = 0 ]; then ns=(unshare --net); else ns=(unshare -rn); fi
  if ! "${ns[@]}" true 2>/dev/null; then
    echo "skipped: this system refuses private network namespaces (${ns[*]})" >&2
    exit 77
  fi
  VQ_IN_NETNS=1 exec "${ns[@]}" bash "$0" "$@"
fi
ip link set lo up
