# The null back end: its canvas holds every pixel as a screen would.
"$QENTT" -s "$SRC" || exit 1
VEQENT_WINSYS=null "./$NAME"
