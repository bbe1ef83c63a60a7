# fileread: read the BENCH_TEXT file line by line as a Python program
# ordinarily does, counting lines and the bytes of their contents.
import os

lines = nbytes = 0
with open(os.environ["BENCH_TEXT"]) as f:
    for line in f:
        lines += 1
        nbytes += len(line) - 1 if line.endswith("\n") else len(line)
print("fileread", lines, nbytes)
