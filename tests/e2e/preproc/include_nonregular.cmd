# Before the fix /dev/zero was read until memory ran out and the pipe hung
# the open: bound the run.
mkfifo fifo
timeout 60 "$QENTT" -s -c "$SRC"
