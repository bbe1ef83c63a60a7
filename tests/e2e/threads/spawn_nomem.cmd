# Before the fix the failed spawn hung for good: bound the run.  The
# sanitizers' allocators must answer null for a request no memory can meet,
# as the C library's does; they say so on standard error, which is not the
# program's output.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1
export TSAN_OPTIONS=${TSAN_OPTIONS:+$TSAN_OPTIONS:}allocator_may_return_null=1
"$QENTT" -s "$SRC" || exit
{ timeout 60 "./$NAME" 2>&1 1>&3 3>&- | grep -v -E '(Address|Thread)Sanitizer failed to allocate' >&2
  exit "${PIPESTATUS[0]}"; } 3>&1
