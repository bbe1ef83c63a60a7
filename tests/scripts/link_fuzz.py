#!/usr/bin/env python3
"""Mutates good ucode files and links each mutant; run by link_fuzz.sh.

    link_fuzz.py QENTT READER SEED.u... [--seconds N] [--cases N]

Every link must end with status 0 or 1 and nothing from the sanitizers on
standard error; a failed link must say "N errors" (or report a fatal
reason) and leave no output; a successful one must give an icode file that
the independent reader accepts.  The mutations are deterministic (fixed
random seed), so a failure is reproduced by running the script again.
"""
import os
import random
import subprocess
import sys
import time

WORDS = [b"proc", b"end", b"declend", b"local", b"con", b"lab", b"goto", b"mark",
         b"var", b"int", b"str", b"cset", b"real", b"field", b"keywd", b"invoke",
         b"llist", b"line", b"colm", b"synt", b"filen", b"global", b"record",
         b"link", b"impl", b"invocable", b"uid", b"version", b"noop", b"init",
         b"einit", b"create", b"chfail", b"pfail", b"tally"]
NUMBERS = [b"0", b"1", b"-1", b"-2", b"7", b"255", b"2147483647", b"2147483648",
           b"-2147483648", b"99999999999999999999", b"L0", b"L1", b"L999999",
           b"000777", b"010000", b"020000", b"004000", b"002000", b""]
SEPARATORS = [b"\t", b",", b" ", b"\r\n", b"\n", b"\f", b"\0"]


def mutate(rng, data):
    lines = data.split(b"\n")
    for _ in range(rng.randint(1, 4)):
        k = rng.randrange(9)
        i = rng.randrange(len(lines))
        if k == 0:      # flip a byte
            b = bytearray(data if not lines else b"\n".join(lines))
            if b:
                b[rng.randrange(len(b))] = rng.randrange(256)
            lines = bytes(b).split(b"\n")
        elif k == 1:    # drop a line
            del lines[i]
        elif k == 2:    # duplicate a line
            lines.insert(i, lines[i])
        elif k == 3:    # swap two lines
            j = rng.randrange(len(lines))
            lines[i], lines[j] = lines[j], lines[i]
        elif k == 4:    # replace a field by a number
            f = lines[i].split(b"\t")
            f[rng.randrange(len(f))] = rng.choice(NUMBERS)
            lines[i] = b"\t".join(f)
        elif k == 5:    # replace a word of the vocabulary
            f = lines[i].split(b"\t")
            f[rng.randrange(len(f))] = rng.choice(WORDS)
            lines[i] = b"\t".join(f)
        elif k == 6:    # insert a separator
            s = lines[i]
            p = rng.randrange(len(s) + 1)
            lines[i] = s[:p] + rng.choice(SEPARATORS) + s[p:]
        elif k == 7:    # cut the file short
            s = b"\n".join(lines)
            lines = s[:rng.randrange(len(s) + 1)].split(b"\n")
        else:           # a long line
            lines.insert(i, b"\t" + rng.choice(WORDS) + b"\t" + b"7" * rng.randrange(1, 5000))
        if not lines:
            lines = [b""]
    return b"\n".join(lines)


def main():
    args = sys.argv[1:]
    seconds, cases = 40.0, 3000
    if "--seconds" in args:
        i = args.index("--seconds")
        seconds = float(args[i + 1])
        del args[i:i + 2]
    if "--cases" in args:
        i = args.index("--cases")
        cases = int(args[i + 1])
        del args[i:i + 2]
    qentt, reader, seeds = args[0], args[1], args[2:]
    corpus = [(os.path.basename(s), open(s, "rb").read()) for s in seeds]
    rng = random.Random(20261221)
    start = time.time()
    failures = done = 0
    # The caller's sanitizer settings hold (leak detection among them); only
    # a report must not abort, so that it is seen and the file kept.
    asan = [o for o in os.environ.get("ASAN_OPTIONS", "").split(":") if o]
    env = dict(os.environ, ASAN_OPTIONS=":".join(asan + ["abort_on_error=0"]))
    while done < cases and time.time() - start < seconds:
        name, data = corpus[done % len(corpus)]
        m = mutate(rng, data)
        with open(name, "wb") as f:
            f.write(m)
        if os.path.exists("out.icx"):
            os.remove("out.icx")
        p = subprocess.run([qentt, "-o", "out.icx", name], capture_output=True, env=env, timeout=60)
        err = p.stderr.decode("latin-1")
        bad = None
        if p.returncode not in (0, 1):
            bad = "status %d" % p.returncode
        elif "Sanitizer" in err or "runtime error" in err:
            bad = "sanitizer report"
        elif p.returncode == 1 and os.path.exists("out.icx"):
            bad = "output left after a failed link"
        elif p.returncode == 1 and not (err.rstrip().endswith("errors") or "qentt: " in err
                                         or "version mismatch" in err):
            bad = "failure without a count or reason"
        elif p.returncode == 0:
            r = subprocess.run([sys.executable, reader, "out.icx", "--loose"], capture_output=True)
            if r.returncode != 0:
                bad = "reader rejects the output: " + r.stdout.decode().strip()
        if bad:
            failures += 1
            keep = "fuzz-failure-%d-%s" % (failures, name)
            with open(keep, "wb") as f:
                f.write(m)
            print("--- case %d (%s): %s\n%s" % (done, keep, bad, err[-2000:]))
            if failures >= 5:
                break
        done += 1
        # Restore the seeds a mutant may have replaced (linked modules).
        for n, d in corpus:
            with open(n, "wb") as f:
                f.write(d)
    print("link_fuzz: %d cases, %d failures, %.1f s" % (done, failures, time.time() - start))
    return 1 if failures or done < 100 else 0


if __name__ == "__main__":
    sys.exit(main())
