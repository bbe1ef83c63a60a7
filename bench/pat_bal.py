# pat_bal: the outermost balanced parenthesised groups of the shared
# pattern text: their number and total length.  Python's re cannot nest,
# so it finds the parentheses and counts the depth.
import os, re
text = open(os.environ["BENCH_PATTEXT"]).read()
n = total = depth = start = 0
for m in re.finditer(r"[()]", text):
    if m.group() == "(":
        if depth == 0:
            start = m.start()
        depth += 1
    else:
        depth -= 1
        if depth == 0:
            n += 1
            total += m.end() - start
print("pat_bal", n, total)
