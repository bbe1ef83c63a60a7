# Input on the null back end: the program itself queues every event.
VEQENT_WINSYS=null "$QENTT" -s "$SRC" && VEQENT_WINSYS=null "./$NAME"
