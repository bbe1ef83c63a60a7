. ./lib/build.sh
build_plugin libtp.so || exit 1
"$QENTT" -s "$SRC" || exit 1
# The sanitizer build must leave SIGSEGV to the program.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0"
ulimit -c 0
# The shell's own report of the death (with a process id) is not wanted.
{ "./$NAME" >out.txt 2>err.txt; status=$?; } 2>/dev/null
cat out.txt
cat err.txt >&2
echo "exit status $status"
