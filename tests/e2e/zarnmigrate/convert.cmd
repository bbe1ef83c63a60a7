# The tool's modules, as the build left them, linked into a test program.
QPATH=$BIN/../qlib "$QENTT" -s "$SRC" && "./$NAME"
