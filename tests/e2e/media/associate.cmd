# A desktop of our own: *.txt and a 32-letter extension are text/plain,
# whose default list names a missing entry first, then one running cat;
# *.md is text/markdown, whose only entry runs a program that is not there.
x=$PWD/xdg
mkdir -p "$x/share/mime" "$x/share/applications/sub" "$x/config" "$x/empty"
printf '# weight:type:glob\n50:text/plain:*.txt\n50:text/plain:*.tttttttttttttttttttttttttttttttt\n50:text/markdown:*.md\n' >"$x/share/mime/globs2"
printf '[Desktop Entry]\nType=Application\nExec=cat %%F\n' >"$x/share/applications/sub/cat.desktop"
printf '[Desktop Entry]\nType=Application\nExec="no such program" %%f\n' >"$x/share/applications/gone.desktop"
printf '[Default Applications]\ntext/plain=missing.desktop;sub-cat.desktop;\n' >"$x/config/mimeapps.list"
printf '[MIME Cache]\ntext/markdown=gone.desktop;\n' >"$x/share/applications/mimeinfo.cache"
export XDG_DATA_HOME=$x/empty XDG_DATA_DIRS=$x/share XDG_CONFIG_HOME=$x/config XDG_CONFIG_DIRS=$x/empty
"$QENTT" -s "$SRC" || exit 1
before=$(find . | sort)
PATH=/usr/bin:/bin ./"$NAME"
echo "status $?"
[ "$before" = "$(find . | sort)" ] && echo "no file made"
