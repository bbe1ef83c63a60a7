# filewrite: copy the BENCH_TEXT file to BENCH_OUT line by line, flushing
# after each line as the Veqent program's write does.  With the argument
# "buffered" it leaves the flushing to the file object instead.
import os
import sys

flush = not (len(sys.argv) > 1 and sys.argv[1] == "buffered")
lines = 0
with open(os.environ["BENCH_TEXT"]) as f, open(os.environ["BENCH_OUT"], "w") as g:
    for line in f:
        g.write(line)
        if flush:
            g.flush()
        lines += 1
    print("filewrite", lines, g.tell())
