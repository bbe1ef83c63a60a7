#!/usr/bin/env bash
# Writes the differential suite's exclusion list from a real run: every
# end-to-end program without a .cmd is run by run_compiled.sh at the default
# options and with -na, exclusions ignored, and each one that fails either
# way gets a line with its reason: that it loads or monitors icode, or what
# went wrong first in the compiled run.
#
#   tests/compiled_survey.sh BINDIR > tests/compiled_exclude.txt
set -u
bindir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vqsurvey.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VEQENT_COMPILED_ALL=1 here bindir work

# One program: nothing when it passes both ways, else "area/name reason".
survey_one() {
    local src=$1 rel=${1#"$here"/e2e/} reason=
    rel=${rel%.qnt}
    local log=$work/${rel//\//_}
    bash "$here/run_compiled.sh" "$bindir" "$src" >"$log" 2>&1 && bash "$here/run_compiled.sh" "$bindir" "$src" -na >>"$log" 2>&1 && return
    case $rel in
    load/*) reason="loads icode programs" ;;
    monitor/*) reason="monitors icode programs" ;;
    esac
    if [ -z "$reason" ]; then
        # What went wrong first: the compiler's or the C compiler's message
        # (temporary paths dropped), or the first line that differs.
        local msg
        if grep -aq '^--- qentc .* failed:$' "$log"; then
            msg=$(sed -n '/^--- qentc .* failed:$/,$p' "$log" | sed 1d | grep -a -m1 -E 'error|qentc: |Line [0-9]+' ||
                  sed -n '/^--- qentc .* failed:$/{n;p;q}' "$log")
            msg=$(sed -E 's|^[^ ]*/qentc\.[A-Za-z0-9]{6}/||; s/^[[:space:]]*//' <<<"$msg")
        else
            msg="the compiled run differs: $(grep -a -m1 -E '^[<>] |^--- .*exit status' "$log" | sed 's/^--- //')"
        fi
        reason="not compiled yet: $msg"
    fi
    echo "$rel $reason"
}
export -f survey_one

echo "# Programs of tests/e2e that the differential suite does not compile, one a"
echo "# line: the program (area/name) and the reason.  Written from a real run by"
echo "# tests/compiled_survey.sh."
find "$here/e2e" -name '*.qnt' -not -path '*/lib/*' -not -path '*/inc/*' | sort | while read -r f; do
    [ -e "${f%.qnt}.cmd" ] || echo "$f"
done | xargs -P 6 -I{} bash -c 'survey_one "$1"' _ {} | sort
