#!/usr/bin/env python3
"""Writes one random program of many small test procedures for a seed.

    compiled_fuzz.py SEED PROCEDURES > prog.qnt
    compiled_fuzz.py SEED LLINES > prog.qnt     (procedures up to LINES lines)

The procedures use integer and string arithmetic, lists, procedure calls,
generators, loops, if, case, alternation, limitation and scanning; each
writes what it computes under its own heading, so that a difference between
two runs of the program names the procedure.  Values stay small (literals
below 20, shallow expressions, short ranges) so that no run can overflow or
take long, and divisors are non-zero literals: the program runs without a
run-time error, and any difference is the implementations'.  The same seed
always gives the same program.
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


def main():
    seed, arg = int(sys.argv[1]), sys.argv[2]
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
