# Helpers for tests that signal a running program: wait, bounded in time,
# until the program has written a line to a file, and send it a signal then.

# await FILE TEXT: 0 once FILE holds the line TEXT, 1 after 30 seconds.
await() {
  local i
  for ((i = 0; i < 600; i++)); do
    grep -qx -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "timed out waiting for \"$2\" in $1" >&2
  return 1
}

# signal_at FILE TEXT SIGNAL PID: send the signal once the line is there;
# on a time-out the program is killed, so that the test ends.
signal_at() {
  if await "$1" "$2"; then kill -s "$3" "$4"; else kill -s KILL "$4"; fi
}
