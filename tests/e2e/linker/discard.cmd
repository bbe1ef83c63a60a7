# -v 3 names what is dropped; -f s and "invocable all" keep everything.
# (The sizes that -v 3 also prints are left out here.)
link() { "$QENTT" -v 3 "$@" 2>&1 | sed -n '/^Linking/,$p' | grep -v -E '^  [a-z]+ +[0-9]+$'; }
link -o discard.icx discard.qnt
echo "-- -f s"
link -f s -o discard.icx discard.qnt
echo "-- invocable all"
sed 's/^invocable "kept_by_name"/invocable all/' discard.qnt >all.qnt
link -o all.icx all.qnt
