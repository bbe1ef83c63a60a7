export VEQENT_WINSYS=null
"$QENTT" -s "$SRC" && ./"$NAME"
