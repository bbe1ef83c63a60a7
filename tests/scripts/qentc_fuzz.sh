#!/usr/bin/env bash
# Fuzz smoke test of the compiler's front end: random and mutated sources
# (made from the tests' own programs) through `qentc -s -T`, and mutated
# run-time data bases through its reader.  Each run must end in counted
# errors, a fatal data-base error or success: a death by a signal, a hang or
# a sanitizer report fails the test, and the offending files are kept.
#
#   qentc_fuzz.sh BINDIR SRCDIR
#
# VEQENT_FUZZ_COUNT (default 2000: sources and bases together) and
# VEQENT_FUZZ_SEED (default 1) choose the files; the default is fixed so
# that a run of the tests is repeatable.
set -u
bindir=$(cd "$1" && pwd)
srcdir=$(cd "$2" && pwd)
qentc=$bindir/qentc
[ -x "$qentc" ] || { echo "no compiler at $qentc"; exit 1; }
count=${VEQENT_FUZZ_COUNT:-2000}
seed=${VEQENT_FUZZ_SEED:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/vqcfuzz.XXXXXX")
keep=0
trap '[ $keep = 1 ] || rm -rf "$work"' EXIT
cd "$work"
echo "seed $seed, $count cases"

python3 - "$srcdir" "$count" "$seed" "$qentc" <<'PY'
import concurrent.futures, os, random, subprocess, sys

srcdir, count, seed, qentc = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rng = random.Random(seed)
corpus = []
for root, _, files in os.walk(os.path.join(srcdir, "tests")):
    for f in sorted(files):
        if f.endswith(".qnt"):
            with open(os.path.join(root, f), "rb") as fh:
                corpus.append(fh.read())
corpus.sort()
with open(os.path.join(srcdir, "tests/qentc/rt/lib/rt.db"), "rb") as fh:
    base = fh.read()

words = ("break by case create default do else end every fail global if initial invocable link local next "
         "not of procedure record repeat return static suspend then to until while").split()
ops = ("! % & &:= * ** + +:= ++ - -- . / := :=: < <- <-> << <<= <= = == === > >= >> >>= ? ?:= @ @:= "
       "@> @>> <@ <<@ \\ ^ | || ||| ~ ~= ~== ~=== ( ) +: , -: : ; [ ] { }").split()
literals = ["0", "42", "2k", "36rZZ", "37r1", "9223372036854775808", "1.5e3", '"a??!b"', '"\\x41\\^c"',
            "'cset'", '"unclosed', "&fail", "&null", "&version", "&nokw", "&nosuch", "constructor",
            '"__m"', "invocable all", 'invocable "+":2', "link nowhere"]

def token():
    r = rng.random()
    if r < 0.25: return rng.choice(words)
    if r < 0.55: return rng.choice(ops)
    if r < 0.75: return rng.choice(literals)
    return rng.choice(["x", "main", "write", "a1", "r", "f"])

def soup():
    out = ["procedure main(%s)\n" % rng.choice(["", "a", "a[]"])] if rng.random() < 0.7 else []
    for _ in range(rng.randrange(5, 300)):
        out.append("\n" if rng.random() < 0.08 else token() + rng.choice([" ", ""]))
    if rng.random() < 0.7:
        out.append("\nend\n")
    return "".join(out).encode("latin-1")

def mutate(data, alphabet):
    data = bytearray(data)
    for _ in range(rng.randrange(1, 8)):
        if not data:
            data += alphabet()
        op = rng.randrange(6)
        i = rng.randrange(len(data))
        j = min(len(data), i + rng.randrange(1, 64))
        if op == 0: data[i] = rng.randrange(256)
        elif op == 1: data[i:i] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 8)))
        elif op == 2: del data[i:j]
        elif op == 3: data[i:i] = data[i:j] * rng.randrange(2, 20)
        elif op == 4: data[i:i] = alphabet()
        else: del data[i:]
    return bytes(data)

db_words = lambda: rng.choice([b"$end", b"$endsect", b"$c x $e", b"nil", b"if1", b"tcase2 0 1", b"call",
                               b"{0,*+}", b"3(u,v,d)", b"fr_et", b"T99", b"$ret T1 1 $c", b"'", b'"', b"\n"])
jobs = []
for n in range(count):
    if n % 2 == 0:
        r = rng.random()
        data = mutate(rng.choice(corpus), lambda: token().encode()) if r < 0.6 else soup()
        name = "s%05d.qnt" % n
        with open(name, "wb") as fh:
            fh.write(data)
        jobs.append((name, [qentc, "-s", "-T", "-r", os.path.join(srcdir, "tests/qentc"), name], None))
    else:
        d = "d%05d" % n
        os.makedirs(os.path.join(d, "rt/lib"))
        with open(os.path.join(d, "rt/lib/rt.db"), "wb") as fh:
            fh.write(mutate(base, db_words))
        with open(os.path.join(d, "p.qnt"), "wb") as fh:
            fh.write(b"procedure main()\n   write([1], 1 + 2, &version, 1 to 2)\nend\n")
        jobs.append((d, [qentc, "-s", "-T", "-r", d, os.path.join(d, "p.qnt")], None))

def run(job):
    name, cmd, _ = job
    try:
        p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    except subprocess.TimeoutExpired:
        return name, "hang"
    err = p.stderr.decode("latin-1")
    # The status is the error count (at most 255), so only a signal is a crash.
    if p.returncode < 0:
        return name, "signal or abort, status %d\n%s" % (p.returncode, err[-2000:])
    for mark in ("Sanitizer", "runtime error:"):
        if mark in err:
            return name, err[-4000:]
    if p.returncode != 0 and not err:
        return name, "failed without a message"
    return None

bad = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=6) as ex:
    for r in ex.map(run, jobs):
        if r is not None:
            bad += 1
            if bad <= 5:
                print("FAIL", r[0], r[1])
print("%d of %d cases failed" % (bad, len(jobs)))
sys.exit(1 if bad else 0)
PY
rc=$?
[ $rc = 0 ] || { keep=1; echo "cases kept in $work"; }
exit $rc
