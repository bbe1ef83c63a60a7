#!/usr/bin/env bash
# How the translator's time grows with the source: each shape of program
# (many statements with literals, many procedures, many locals) is
# translated at two sizes, the second four times the first.  Linear growth
# shows a ratio near 4; a quadratic step would show 16.  A benchmark, not a
# test: it prints its figures and flags a ratio above the bound, but times
# depend on the machine's load, so nothing fails on them.
#
#   translate_scale.sh BINDIR
set -u
qentt=$(cd "$1" && pwd)/qentt
work=$(mktemp -d "${TMPDIR:-/tmp}/vqscale.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
python3 - "$qentt" <<'PY'
import subprocess, sys, time

qentt = sys.argv[1]
n, bound = 20000, 10.0

def source(shape, n):
    if shape == "statements":
        return "procedure main()\n" + "".join("   x := x + %d\n" % i for i in range(n)) + "end\n"
    if shape == "procedures":
        return "".join('procedure p%d()\n   return "s%d"\nend\n' % (i, i) for i in range(n)) + \
            "procedure main()\nend\n"
    return "procedure main()\n" + "".join("   v%d := %d.5\n" % (i, i) for i in range(n)) + "end\n"

def seconds(text):
    with open("s.qnt", "w") as f:
        f.write(text)
    best = None
    for _ in range(2):
        start = time.perf_counter()
        p = subprocess.run([qentt, "-c", "-s", "s.qnt"], capture_output=True)
        t = time.perf_counter() - start
        if p.returncode != 0:
            sys.exit("translation failed: " + p.stderr.decode(errors="replace"))
        best = t if best is None else min(best, t)
    return best

for shape in ("statements", "procedures", "locals"):
    small, large = seconds(source(shape, n)), seconds(source(shape, 4 * n))
    ratio = large / small
    print("%-10s %6d: %.3f s, %6d: %.3f s, ratio %.1f" % (shape, n, small, 4 * n, large, ratio))
    if ratio > bound:
        print("  grows faster than the source (bound %.0f)" % bound)
PY
