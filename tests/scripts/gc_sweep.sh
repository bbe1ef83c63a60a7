#!/usr/bin/env bash
# A sweep for heap pointers held across an allocation: every builtin and
# every operator is called with arguments whose conversion allocates (radix
# and decimal texts of large integers, large integers, reals, texts that
# become csets) next to values that live in the heap (strings, csets, large
# integers, lists, tables, sets, records), once normally and once in the
# collector's torture mode, which collects and moves every block at each
# allocation.  A routine that reads a block through a pointer it did not
# tend then gives another result, or crashes; the two runs must agree.
#
#   gc_sweep.sh BINDIR SRCDIR
#
# The names come from the builtin and operator lists themselves, so a new
# builtin is swept as soon as it exists.  Left out: the sections that reach
# the system, files, databases, windows and threads (their calls would touch
# the machine or block), display, load, collect and runerr (the program's
# whole state, another program, the collector's own figures, an error that
# ends the run), and the assignments, which need variables.  Stand-ins not
# built yet raise error 121 and are passed over.  Each run is bounded by
# VEQENT_SWEEP_SECONDS (default 540).
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
[ -x "$bindir/qentt" ] || { echo "no translator at $bindir/qentt"; exit 1; }
limit=${VEQENT_SWEEP_SECONDS:-540}

work=$(mktemp -d "${TMPDIR:-/tmp}/vqsweep.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$srcdir" >sweep.qnt <<'PY' || { echo "generator failed"; exit 1; }
import os, re, sys
src = sys.argv[1]

# The lists wherever the tree keeps them.
def find(name, top):
    for root, _, files in sorted(os.walk(os.path.join(src, top))):
        if name in files:
            return os.path.join(root, name)
    sys.exit(f"no {name} under {top}")

# Builtins: the sections of pure computation, plus write and writes, whose
# output is compared like the rest.
keep_sections = ("conversion", "lists", "patterns")
skip = {"display", "load", "collect", "runerr"}
names, section = [], ""
for line in open(find("builtins.def", "common")):
    m = re.match(r"/\* (\w+)", line)
    if m:
        section = m.group(1)
    m = re.match(r"BUILTIN\((\w+),", line)
    if not m:
        continue
    n = m.group(1)
    if (section.startswith(keep_sections) or n in ("write", "writes")) and n not in skip:
        names.append(n)

# Operators by symbol and argument count; the assignments need variables.
ops = []
for line in open(find("operators.def", "runtime")):
    m = re.match(r'OPERATOR\(\w+,\s*\w+,\s*"((?:[^"\\]|\\.)*)",\s*(\d+)', line)
    if m and m.group(1) not in (":=", "<-", ":=:", "<->"):
        ops.append((m.group(1), int(m.group(2))))

q = lambda s: '"' + s.replace("\\", "\\\\") + '"'
print("record rec(a, b)")
print("procedure names()")
print("   return [" + ", ".join(q(n) for n in names) + "]")
print("end")
print("procedure ops()")
print("   return [" + ", ".join(f"[{q(s)}, {n}]" for s, n in ops) + "]")
print("end")
print(r'''
# A fresh value of each kind for every call, so that a call that changes
# its argument cannot change the next one.
procedure value(i)
   return case i of {
      1: "abc" || "def"
      2: cset("xyz" || "abc")
      3: 2 ^ 100
      4: [3, "16r2", 2 ^ 70]
      5: { t := table(0); t["k"] := 2 ^ 65; t }
      6: set(["a", 2 ^ 80, 'xy'])
      7: rec("ab" || "c", 2 ^ 90)
      8: 2.5
      9: "16r1"
      10: "36rZZZZZZZZZZZZZZZ"
      11: "123456789012345678901234567890"
      12: "2.5e3"
      13: 3
      14: "ab"
      15: -2
      16: "wri" || "te"
      17: -(2 ^ 80)
      18: 1.0 / 3
      19: " 98765432109876543210 "
      20: &null
   }
end

# One call: the results (three at most) or the error it raised.  The
# scanning functions default to a subject made at run time, in the heap.
procedure try(what, p, a)
   local r
   &subject := "scan" || "ned text"
   &pos := 3
   writes(what)
   every r := (p ! a) \ 3 do
      writes(" ", image(r))
   if &errornumber then {
      writes(" E", &errornumber, " ", image(&errorvalue) | "")
      errorclear()
   }
   write()
end

# The arguments a call is swept with: every pair of kinds in every pair of
# places among the first four, the other places filled with a heap string
# or a small integer, so that each argument is converted both before and
# after a held value.
procedure sweep(what, p, n)
   local i, j, a, k, m, f
   if n < 0 then n := -n
   if n = 0 then return try(what, p, [])
   if n = 1 then {
      every i := 1 to 20 do try(what || " " || i, p, [value(i)])
      return
   }
   every m := 2 to (if n > 4 then 4 else n) & k := 1 to m - 1 &
         f := (if n > 2 then (1 | 13) else 1) do
      every i := 1 to 20 & j := 1 to 20 do {
         a := list(n)
         every a[1 to n] := value(f)
         a[k] := value(i)
         a[m] := value(j)
         # The blocking messages to or from the current co-expression's own
         # queues wait for a peer that never comes.
         if what == ("<<@/2" | "@>>/2") & /a[2] then next
         try(what || " " || k || "," || m || ":" || f || ":" || i || "," || j, p, a)
      }
end

procedure main()
   local f, p, o
   &error := -1
   &random := 0
   every f := !names() do {
      p := proc(f) | next
      # A stand-in raises 121 whatever it is given.
      p(&null)
      if &errornumber = 121 then { errorclear(); next }
      errorclear()
      sweep(f, p, args(p))
   }
   every o := !ops() do
      sweep(o[1] || "/" || o[2], proc(o[1], o[2]), o[2])
end
''')
PY

"$bindir/qentt" -s sweep.qnt || { echo "sweep program does not translate"; exit 1; }
VEQENT_GCTORTURE= timeout "$limit" ./sweep >plain.out 2>plain.err </dev/null
plain=$?
VEQENT_GCTORTURE=1 timeout "$limit" ./sweep >torture.out 2>torture.err </dev/null
torture=$?
fail=0
if [ $plain != 0 ] || [ $torture != 0 ]; then
  echo "exit status: plain $plain, torture $torture"; fail=1
fi
if ! cmp -s plain.out torture.out || ! cmp -s plain.err torture.err; then
  echo "the torture run differs from the plain run (plain, then torture):"
  diff plain.out torture.out | head -60
  diff plain.err torture.err | head -30
  fail=1
fi
[ $fail = 0 ] && echo "$(wc -l <plain.out) calls agree"
exit $fail
