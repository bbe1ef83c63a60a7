# Leak checking is off in the sanitizer build's test runs as a whole; this
# turns it on for these two ways of ending (the release build ignores it).
"$QENTT" -s "$SRC" || exit 1
for how in stop error; do
  echo "== $how"
  ASAN_OPTIONS=detect_leaks=1 "./$NAME" $how 2>err
  echo "status $?"
  grep -q LeakSanitizer err && echo "leak reported"
done
exit 0
