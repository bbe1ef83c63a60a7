# pat_words: the number of words (maximal runs of lower-case letters) in
# the shared pattern text, and their total length.
import os, re
text = open(os.environ["BENCH_PATTEXT"]).read()
n = total = 0
for m in re.finditer(r"[a-z]+", text):
    n += 1
    total += m.end() - m.start()
print("pat_words", n, total)
