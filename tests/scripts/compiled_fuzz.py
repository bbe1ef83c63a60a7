#!/usr/bin/env python3
"""Writes one random program of many small test procedures for a seed.

    compiled_fuzz.py SEED PROCEDURES > prog.qnt
    compiled_fuzz.py SEED LLINES > prog.qnt     (procedures up to LINES lines)
    compiled_fuzz.py SEED PROCEDURES errors > prog.qnt

The procedures use integer and string arithmetic, lists, procedure calls,
generators, loops, if, case, alternation, limitation and scanning; each
writes what it computes under its own heading, so that a difference between
two runs of the program names the procedure.  Values stay small (literals
below 20, shallow expressions, short ranges) so that no run can overflow or
take long, and divisors are non-zero literals: the program runs without a
run-time error, and any difference is the implementations'.  The same seed
always gives the same program.

The "errors" programs are the other way round: each line is one operation
that may go wrong -- integer arithmetic at the edges of the machine word,
integer and real operands mixed (also in a variable that holds either),
strings and the null value where numbers are wanted -- written with its
result or with the error it raised, converted to failure by &error, as
"= IMAGE", "err NUMBER VALUE" or "fails".  The operands of an operation that may
overflow are machine integers and its result is written at once, never
kept, so that a run without large integers differs from one with them
exactly in the lines whose integer leaves the machine word, which it writes
as "err 203 -" (compiled_fuzz.sh maps the one to the other).  The program
ends with a run-time error in a called procedure, so the error report and
the exit status are compared too; it needs -fe, and -fd for the report.
"""
import random
import sys

INT_VARS = ["a", "b", "c"]
STR_VARS = ["s", "t"]


class Gen:
    def __init__(self, rng):
        self.r = rng

    def lit(self):
        return str(self.r.randint(0, 19))

    def strlit(self):
        n = self.r.randint(0, 4)
        return '"' + "".join(self.r.choice("abcde") for _ in range(n)) + '"'

    def ints(self, d):
        """An integer expression, perhaps a generator."""
        r = self.r
        if d <= 0:
            return r.choice([self.lit(), r.choice(INT_VARS)])
        k = r.randint(0, 15)
        if k == 0:
            return "(%s + %s)" % (self.ints(d - 1), self.ints(d - 1))
        if k == 1:
            return "(%s - %s)" % (self.ints(d - 1), self.ints(d - 1))
        if k == 2:
            return "(%s * %s)" % (self.ints(d - 1), self.ints(0))
        if k == 3:
            return "(%s %s %d)" % (self.ints(d - 1), r.choice("/%"), r.choice([1, 2, 3, 7, -4]))
        if k == 4:
            return "(%s | %s)" % (self.ints(d - 1), self.ints(d - 1))
        if k == 5:
            return "(%d to %d)" % (r.randint(-2, 3), r.randint(0, 6))
        if k == 6:
            return "(%s \\ %d)" % (self.ints(d - 1), r.randint(0, 3))
        if k == 7:
            return "*%s" % self.strs(d - 1)
        if k == 8:
            return "(if %s then %s else %s)" % (self.cond(d - 1), self.ints(d - 1), self.ints(d - 1))
        if k == 9:
            return "upby(%d, %d)" % (r.randint(0, 4), r.randint(1, 3))
        if k == 10:
            return "twice(%s)" % self.ints(d - 1)
        if k == 11:
            return "-%s" % self.ints(d - 1)
        if k == 12:
            return "(%s ? %s)" % (self.strs(d - 1), r.choice(["upto('bcd')", "find(\"b\")", "many('abc')", "&pos"]))
        if k == 13:
            return "(case %s of { 0: %s; 1: %s; default: %s })" % (
                self.ints(0), self.ints(d - 1), self.ints(d - 1), self.ints(d - 1))
        if k == 14:
            return "!%s" % self.lst(d - 1)
        return "*%s" % self.lst(d - 1)

    def strs(self, d):
        """A string expression, perhaps a generator."""
        r = self.r
        if d <= 0:
            return r.choice([self.strlit(), r.choice(STR_VARS)])
        k = r.randint(0, 8)
        if k == 0:
            return "(%s || %s)" % (self.strs(d - 1), self.strs(d - 1))
        if k == 1:
            return "reverse(%s)" % self.strs(d - 1)
        if k == 2:
            return "repl(%s, %d)" % (self.strs(0), r.randint(0, 3))
        if k == 3:
            return "string(%s)" % self.ints(d - 1)
        if k == 4:
            return "(%s | %s)" % (self.strs(d - 1), self.strs(d - 1))
        if k == 5:
            return "%s[%d:%d]" % (self.strs(d - 1), r.randint(1, 3), r.randint(1, 4))
        if k == 6:
            return "(%s ? (tab(%s) || \"-\" || tab(0)))" % (
                self.strs(d - 1), r.choice(["upto('ace')", "many('ab')", "find(\"c\")", "2", "0"]))
        if k == 7:
            return "(%s ? (=\"a\" || move(1)))" % self.strs(d - 1)
        return "(if %s then %s else %s)" % (self.cond(d - 1), self.strs(d - 1), self.strs(d - 1))

    def lst(self, d):
        n = self.r.randint(0, 4)
        return "[" + ", ".join(self.ints(max(d - 1, 0)) for _ in range(n)) + "]"

    def cond(self, d):
        r = self.r
        k = r.randint(0, 3)
        if k == 0:
            return "%s %s %s" % (self.ints(d), r.choice(["<", "<=", "=", "~=", ">", ">="]), self.ints(d))
        if k == 1:
            return "%s %s %s" % (self.strs(d), r.choice(["==", "~==", "<<", ">>"]), self.strs(d))
        if k == 2:
            return "not (%s = %s)" % (self.ints(d), self.ints(d))
        return "(%s ? any('ab'))" % self.strs(d)

    def stmt(self, d):
        """One statement that writes what it computes."""
        r = self.r
        k = r.randint(0, 9)
        if k == 0:
            return 'every writes(" ", %s); write()' % self.ints(d)
        if k == 1:
            return 'every writes(" [", %s, "]"); write()' % self.strs(d)
        if k == 2:
            return "%s := %s" % (r.choice(INT_VARS), self.ints(d))
        if k == 3:
            return "%s := %s" % (r.choice(STR_VARS), self.strs(d))
        if k == 4:
            return "if %s then write(\"yes \", %s) else write(\"no\")" % (self.cond(d), self.ints(d))
        if k == 5:
            return ('i := 0; while (i +:= 1) < %d do { if i = %d then next; writes(" ", i * %s) }; write()'
                    % (r.randint(0, 6), r.randint(0, 5), self.ints(0)))
        if k == 6:
            return ("(l := %s) | (l := []); put(l, %s); push(l, %s); every writes(\" \", !l); write(\" \", *l, \" \", l[1])"
                    % (self.lst(d), self.ints(0), self.ints(0)))
        if k == 7:
            return ('i := 0; repeat { i +:= 1; if i > %d then break; writes(" ", %s) }; write()'
                    % (r.randint(0, 4), self.ints(d - 1)))
        if k == 8:
            return "write(\"case \", case %s of { %s: \"x\"; %s: \"y\"; default: \"z\" })" % (
                self.ints(d), self.lit(), self.strlit())
        return 'every writes(" ", (%s) \\ %d); write()' % (self.ints(d), r.randint(1, 4))

    def proc(self, n):
        r = self.r
        body = ["procedure t%d()" % n, "   local a, b, c, s, t, l, i",
                "   write(\"t%d:\")" % n,
                "   a := %s; b := %s; c := %s" % (self.lit(), self.lit(), self.lit()),
                "   s := %s; t := %s" % (self.strlit(), self.strlit())]
        for _ in range(r.randint(2, 6)):
            body.append("   " + self.stmt(r.randint(1, 3)))
        body.append("end")
        return "\n".join(body)


HELPERS = """procedure upby(n, k)
   local i
   i := 0
   while i < n do suspend i +:= k
end

procedure twice(x)
   suspend x | x + 1
end
"""


# Integers at the edges of the machine word and small ones, made at run time
# from strings so that neither compiler can fold an operation on them.
EDGE_INTS = ["9223372036854775807", "-9223372036854775808", "4611686018427387904", "-4611686018427387905",
             "3037000499", "3037000500", "-3037000500", "2147483647", "-2147483648", "1", "0", "-1", "2", "7",
             "-3"]
REALS = ["0.5", "2.5", "-1.25", "3.0", "0.0", "1e300", "-1e-300"]
# Strings that convert to numbers and strings that do not.
NUM_STRS = ['"abc"', '" 12 "', '""', '"16r1F"', '"1e3"', '"2.5"', '"-7"', '"x1"', '"9223372036854775807"', '"+"']


class ErrGen:
    def __init__(self, rng):
        self.r = rng

    def ivar(self):
        return self.r.choice(["a", "b", "c", "d"])

    def small(self):
        return str(self.r.randint(-3, 9))

    def iopnd(self):
        return self.ivar() if self.r.randint(0, 3) else self.small()

    def real(self):
        r = self.r
        return r.choice(["r", "x"]) if r.randint(0, 1) else r.choice(REALS)

    def expr(self):
        """One operation that may raise a run-time error."""
        r = self.r
        k = r.randint(0, 13)
        if k <= 3:
            return "%s %s %s" % (self.iopnd(), r.choice(["+", "-", "*", "/", "%"]), self.iopnd())
        if k == 4:
            return "%s ^ %s" % (self.iopnd(), r.choice(["0", "1", "2", "3", "-1", "62", "63", "64"]))
        if k == 5:
            return r.choice(["-%s", "abs(%s)"]) % self.ivar()
        if k == 6:
            return "%s %s %s" % (self.iopnd(), r.choice(["+", "-", "*", "/", "<", ">=", "="]), self.real())
        if k == 7:
            # A small exponent: x may hold a large integer, and a large
            # integer to a power of billions takes for ever.
            op = r.choice(["+", "-", "*", "/", "^", "<", "~="])
            return "%s %s %s" % (self.real(), op, self.small() if op == "^" else self.iopnd())
        if k == 8:
            return "x %s %s" % (r.choice(["+", "-", "*", "%", "<"]), r.choice(["x", "1", "r", "s", self.small()]))
        if k == 9:
            return "%s %s %s" % (r.choice(NUM_STRS + ["s", "n"]), r.choice(["+", "-", "*", "/", "<", "="]),
                                 self.iopnd())
        if k == 10:
            return "%s %s %s" % (self.iopnd(), r.choice(["+", "*", "%", ">"]), r.choice(NUM_STRS + ["s", "n"]))
        if k == 11:
            return r.choice(['"abcde"[%s]', "(%s to 3)", "-%s", "abs(%s)", "(1 to 5 by %s)"]) % r.choice(
                NUM_STRS + ["s", "n", "r", "x"])
        if k == 12:
            return r.choice(["(integer(%s) | \"none\")", "(real(%s) | \"none\")", "*%s"]) % r.choice(
                NUM_STRS + ["s", "n", "r", "x", "a"])
        return "[%s] %s 1" % (self.small(), r.choice(["+", "<"]))

    def proc(self, n):
        r = self.r
        ints = [r.choice(EDGE_INTS) for _ in range(4)]
        body = ["procedure e%d()" % n, "   local a, b, c, d, r, x, s, n",
                "   write(\"e%d:\")" % n,
                "   a := integer(\"%s\"); b := integer(\"%s\"); c := integer(\"%s\"); d := integer(\"%s\")"
                % tuple(ints),
                "   r := %s; s := %s" % (r.choice(REALS), r.choice(NUM_STRS)),
                # x holds an integer or a real, so its arithmetic keeps both forms.
                "   x := if %s < %s then %s else %s" % (self.ivar(), self.ivar(), self.ivar(), r.choice(REALS))]
        for _ in range(r.randint(4, 8)):
            # errorclear, so that &errornumber fails after an operation that
            # failed without an error.
            body.append('   errorclear(); write("= ", image(%s) | err() | "fails")' % self.expr())
        body.append("end")
        return "\n".join(body)

    def final(self):
        """The procedure whose run-time error ends the program."""
        e = self.r.choice(['"abc" + a', 'a + &null', '"abc"[s]', 'a / (a - a)', 'a % (b - b)', '-s', 'b * s'])
        return "\n".join(["procedure efinal(a, b)", "   local s", '   s := "x"', "   write(%s)" % e, "end"])


ERR_HELPER = """# The error the last operation raised, if it raised one.
procedure err()
   return "err " || &errornumber || " " || (image(&errorvalue) | "-")
end
"""


def errors_main(seed, count):
    g = ErrGen(random.Random(seed))
    out = ["# seed %d, errors" % seed, ERR_HELPER]
    for n in range(1, count + 1):
        out.append(g.proc(n))
        out.append("")
    out.append(g.final())
    out.append("")
    out.append("procedure main()")
    out.append("   &error := -1")
    for n in range(1, count + 1):
        out.append("   e%d()" % n)
    out.append("   &error := 0")
    out.append("   efinal(%d, %d)" % (g.r.randint(1, 9), g.r.randint(1, 9)))
    out.append("end")
    sys.stdout.write("\n".join(out) + "\n")


def main():
    seed, arg = int(sys.argv[1]), sys.argv[2]
    if sys.argv[3:] == ["errors"]:
        errors_main(seed, int(arg))
        return
    g = Gen(random.Random(seed))
    out = ["# seed %d" % seed, HELPERS]
    lines = HELPERS.count("\n") + 1
    count = 0
    while (count < int(arg)) if not arg.startswith("L") else (lines < int(arg[1:])):
        count += 1
        p = g.proc(count)
        out.append(p)
        out.append("")
        lines += p.count("\n") + 3   # the procedure, its blank line, its call
    out.append("procedure main()")
    for n in range(1, count + 1):
        out.append("   t%d()" % n)
    out.append("end")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
