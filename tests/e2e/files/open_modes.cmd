mkdir adir home && echo "at home" > home/in.txt
HOME=$PWD/home
export HOME
"$QENTT" -s "$SRC" && "./$NAME"
