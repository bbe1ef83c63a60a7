# pat_kv: the key=value pairs of the shared pattern text: their number,
# the sum of the values and the total length of the keys.
import os, re
text = open(os.environ["BENCH_PATTEXT"]).read()
n = total = keys = 0
for m in re.finditer(r"([a-z]+)=([0-9]+)", text):
    n += 1
    total += int(m.group(2))
    keys += len(m.group(1))
print("pat_kv", n, total, keys)
