# Writes the text the pattern workloads share (about 20 MB) to the file
# named on the command line: lines of words, key=value pairs and nested
# parenthesised groups, with a rare literal now and then.  A linear
# congruential generator makes it the same text on every machine.
import sys

x = 12345
def rnd(m):
    global x
    x = (x * 1103515245 + 12345) % 2147483648
    return (x // 256) % m

letters = "abcdefghijklmnop"
def word():
    return "".join(letters[rnd(16)] for _ in range(1 + rnd(8)))

def group(depth):
    parts = []
    for _ in range(1 + rnd(3)):
        if depth < 3 and rnd(3) == 0:
            parts.append(group(depth + 1))
        else:
            parts.append(word())
    return "(" + " ".join(parts) + ")"

out = []
size = 0
line = 0
while size < 20000000:
    toks = []
    for _ in range(4 + rnd(8)):
        r = rnd(10)
        if r < 5:
            toks.append(word())
        elif r < 8:
            toks.append(word() + "=" + str(rnd(100000)))
        else:
            toks.append(group(0))
    line += 1
    if line % 5000 == 0:
        toks.append("zqxj")
    s = " ".join(toks) + "\n"
    out.append(s)
    size += len(s)
with open(sys.argv[1], "w") as f:
    f.write("".join(out))
