# Bindings that share canvases and contexts, on the null back end.
VEQENT_WINSYS=null "$QENTT" -s "$SRC" && VEQENT_WINSYS=null "./$NAME"
