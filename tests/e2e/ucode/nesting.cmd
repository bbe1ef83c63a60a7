"$QENTT" -c "$SRC" && grep -v "^uid" "$NAME.u" | grep -v "^	\(line\|colm\|synt\)	" | tr "\n" " " | sed "s/ lab/\nlab/g; s/ proc/\nproc/g; s/\t/ /g"; echo
