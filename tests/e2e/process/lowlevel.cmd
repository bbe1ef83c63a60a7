"$QENTT" -s "$SRC" || exit 1
: > lockme
python3 -c '
import fcntl, os, sys, time
f = open("lockme", "r+")
fcntl.flock(f, fcntl.LOCK_EX)
fcntl.lockf(f, fcntl.LOCK_EX)
open("locked", "w").close()
time.sleep(20)
' &
py=$!
for i in $(seq 100); do [ -e locked ] && break; sleep 0.1; done
PY_PID=$py "./$NAME"
status=$?
kill $py 2>/dev/null
wait $py 2>/dev/null
exit $status
