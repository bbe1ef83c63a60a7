# Attributes on the null back end, where no screen changes what they say.
VEQENT_WINSYS=null "$QENTT" -s "$SRC" && VEQENT_WINSYS=null "./$NAME"
