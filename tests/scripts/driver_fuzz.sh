#!/usr/bin/env bash
# Fuzz smoke test of the translator: a few thousand random and mutated
# source files (made from the tests' own programs) through `qentt -c`.  Each
# must end in ucode or in reported errors: a death by a signal, a hang or a
# sanitizer report fails the test, and the offending files are kept and named.
#
#   driver_fuzz.sh BINDIR SRCDIR
#
# VEQENT_FUZZ_COUNT (default 3000) and VEQENT_FUZZ_SEED (default 1) choose
# how many files and which: the default is fixed so that a run of the tests
# is repeatable; try other seeds by hand.  The seed is printed so that a
# failure can be reproduced with the same files.
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
qentt=$bindir/qentt
[ -x "$qentt" ] || { echo "no translator at $qentt"; exit 1; }
count=${VEQENT_FUZZ_COUNT:-3000}
export seed=${VEQENT_FUZZ_SEED:-1}

work=$(mktemp -d "${TMPDIR:-/tmp}/vqfuzz.XXXXXX")
keep=0
trap '[ $keep = 1 ] || rm -rf "$work"' EXIT
cd "$work"

python3 - "$srcdir" "$count" "$seed" <<'PY' || { echo "generator failed"; exit 1; }
import os, random, sys

srcdir, count, seed = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rng = random.Random(seed)

corpus = []
for top in ("tests", "examples"):
    for root, _, files in os.walk(os.path.join(srcdir, top)):
        for f in sorted(files):
            if f.endswith(".qnt"):
                with open(os.path.join(root, f), "rb") as fh:
                    corpus.append(fh.read())
corpus.sort()
if not corpus:
    corpus = [b"procedure main()\n   write(\"hello\")\nend\n"]

words = ("break by case create default do else end every fail global if initial invocable link "
         "local next not of procedure record repeat return static suspend then to until while").split()
ops = ("! % %:= & &:= * *:= ** **:= + +:= ++ ++:= - -:= -- --:= . / /:= := :=: < <:= <- <-> << <<:= "
       "<<= <<=:= <<@ <= <=:= <@ = =:= == ==:= === ===:= > >:= >= >=:= >> >>:= >>= >>=:= ? ?:= @ @:= "
       "@> @>> \\ ^ ^:= | || ||:= ||| |||:= ~ ~= ~=:= ~== ~==:= ~=== ~===:= ( ) +: , -: : ; [ ] { } "
       "$( $) $< $>").split()
literals = ["0", "42", "2k", "3km", "1m", "7g", "1t", "1p", "36rZZ", "16rFF", "37r1", "8r9", "8r19", "1r0",
            "1.5", ".5", "1e10", "1.5e3", "1e", "1e+", "2.5k", "99999999999999999999999999999",
            '"a"', '"\\x41\\^c\\q\\377\\0"', '"unclosed', "'cset'", "'\\n\\t'", '"_\n   continued"',
            '"\\', "''", '""', "&fail", "&null", "&nosuchkeyword", "&", "$", "$x", "#comment"]
directives = ["$define A 1", "$define A 2", "$define B A", "$define A B", "$define", "$define F(x) x",
              "$undef A", "$undef", "$ifdef A", "$ifndef A", "$ifdef", "$else", "$endif", "$else x",
              "$include \"nosuchfile.qnt\"", "$include", "$include x y", "$line 10 \"other.qnt\"",
              "$line", "$line x", "$error stop here", "$nosuchdirective", "#line 5 \"f.qnt\"",
              "#line", "#line x", "#line 7 \"unclosed", "$", "$(", "$_POSIX"]

def ident():
    return rng.choice(["x", "main", "_", "a1", "write", "main"]) + rng.choice(["", str(rng.randrange(100))])

def token():
    r = rng.random()
    if r < 0.25: return rng.choice(words)
    if r < 0.55: return rng.choice(ops)
    if r < 0.75: return rng.choice(literals)
    return ident()

def soup():
    out = []
    if rng.random() < 0.7:
        out.append("procedure main(%s)\n" % rng.choice(["", "a", "a[]", "a, b"]))
    for _ in range(rng.randrange(5, 300)):
        r = rng.random()
        if r < 0.08: out.append("\n")
        elif r < 0.11: out.append("\n" + rng.choice(directives) + "\n")
        else: out.append(token() + rng.choice([" ", " ", "", "\t"]))
    if rng.random() < 0.7:
        out.append("\nend\n")
    return "".join(out).encode("latin-1")

def pathological():
    n = rng.choice([100, 1000, 10000, 30000])
    k = rng.randrange(9)
    if k == 0: body = "(" * n + "1" + ")" * rng.choice([0, n])
    elif k == 1: body = "every " * n + "1"
    elif k == 2: body = "if 1 then " * n + "1"
    elif k == 3: body = "x := " + "[" * n + "]" * n
    elif k == 4: body = "a" * (n * 10)
    elif k == 5: body = '"' + "\\x41" * n + '"'
    elif k == 6: body = "{" * n
    elif k == 7: body = "case x of {" * (n // 10) + "1 : 2 }" * (n // 10)
    else: body = "x" + "+x" * n
    text = "procedure main()\n   " + body + "\nend\n"
    if rng.random() < 0.3:
        text = "#line 1 \"" + "n" * rng.choice([250, 5000]) + ".qnt\"\n" + text
    if rng.random() < 0.3:
        text = "$define " + "D" * 40000 + " " + "v" * 40000 + "\n" + text
    return text.encode("latin-1")

def mutate(data):
    data = bytearray(data)
    for _ in range(rng.randrange(1, 12)):
        if not data:
            data += soup()
        op = rng.randrange(9)
        i = rng.randrange(len(data))
        j = min(len(data), i + rng.randrange(1, 64))
        if op == 0: data[i] = rng.randrange(256)
        elif op == 1: data[i:i] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 8)))
        elif op == 2: del data[i:j]
        elif op == 3: data[i:i] = data[i:j] * rng.randrange(2, 40)
        elif op == 4: data[i:i] = token().encode("latin-1")
        elif op == 5: data[i:i] = ("\n" + rng.choice(directives) + "\n").encode("latin-1")
        elif op == 6: del data[i:]
        elif op == 7: data = data.replace(b"\n", b"\r\n")
        else:
            other = rng.choice(corpus)
            k = rng.randrange(len(other) + 1)
            data[i:i] = other[k:k + rng.randrange(1, 400)]
    return bytes(data)

for n in range(count):
    r = rng.random()
    if r < 0.55: data = mutate(rng.choice(corpus))
    elif r < 0.85: data = soup()
    elif r < 0.95: data = pathological()
    else: data = bytes(rng.randrange(256) for _ in range(rng.randrange(0, 2000)))
    with open("f%05d.qnt" % n, "wb") as fh:
        fh.write(data)
# A file that includes itself.
with open("self.qnt", "wb") as fh:
    fh.write(b"$include \"self.qnt\"\nprocedure main()\nend\n")
PY

# One translator per file, as many at once as there are processors.  The
# runner tells a death by a signal from an exit status, which a shell cannot:
# the translator may legitimately end with any status (too many errors end it
# with their count).
python3 - "$qentt" <<'PY'
import concurrent.futures, os, re, signal, subprocess, sys

qentt = sys.argv[1]
report = re.compile(rb"ERROR: (Address|Leak)Sanitizer|AddressSanitizer|runtime error:")
files = sorted(f for f in os.listdir(".") if f.endswith(".qnt"))

def run(f):
    try:
        p = subprocess.run([qentt, "-c", "-s", f], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=60)
    except subprocess.TimeoutExpired:
        return f, "no end within 60 seconds", b""
    if p.returncode < 0:
        return f, "killed by " + signal.Signals(-p.returncode).name, p.stderr
    if report.search(p.stderr):
        return f, "sanitizer report", p.stderr
    return f, None, b""

with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
    results = list(pool.map(run, files))
failed = [r for r in results if r[1] is not None]
for f, why, err in failed[:10]:
    print("--- %s: %s" % (f, why))
    for line in err.decode("latin-1").splitlines()[-8:]:
        print("    " + line)
print("seed %s: %d files, %d failed" % (os.environ.get("seed", "?"), len(results), len(failed)))
sys.exit(1 if failed else 0)
PY
if [ $? -ne 0 ]; then
  keep=1
  echo "the files are kept in $work"
  exit 1
fi
exit 0
