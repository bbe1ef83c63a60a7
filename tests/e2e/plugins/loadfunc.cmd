. ./lib/build.sh
build_plugin libtp.so || exit 1
# A copy of the virtual machine with plug-in directories beside it, which
# finds its own location and nothing else.
mkdir -p vm/bin vm/plugins/lib vm/lib/veqent/plugins/lib
cp "$VEQENTX" vm/bin/veqentx
cp libtp.so vm/plugins/lib/libbare.so
cp libtp.so vm/lib/veqent/plugins/lib/libdeep.so
"$QENTT" -s -o "$NAME.icx" "$SRC" && vm/bin/veqentx "$NAME.icx"
