"$QENTT" -s "$SRC" || exit 1
export USER=no-such-user-xyz USERNAME=no-such-user-xyz TZ=America/New_York
export USER_NAME=$(id -un) GROUP_NAME=$(id -gn) HOME_DIR=$(getent passwd "$(id -u)" | cut -d: -f6)
export PW_COUNT=$(getent passwd | wc -l)
"./$NAME"
