# pat_rare: the occurrences of a rare literal in the shared pattern text,
# and the sum of their positions.
import os, re
text = open(os.environ["BENCH_PATTEXT"]).read()
n = total = 0
for m in re.finditer(r"zqxj", text):
    n += 1
    total += m.start() + 1
print("pat_rare", n, total)
