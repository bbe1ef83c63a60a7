"$QENTT" -s "$SRC" || exit 1
VEQENT_WINSYS=null LIBGL_ALWAYS_SOFTWARE=1 timeout -k 5 60 "./$NAME"
