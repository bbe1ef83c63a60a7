# cmdpipe: sum the numbers `seq 1 5000000` writes, read line by line from
# a subprocess's pipe, and report the count and the sum.
import subprocess

p = subprocess.Popen(["seq", "1", "5000000"], stdout=subprocess.PIPE, text=True)
n = total = 0
for line in p.stdout:
    total += int(line)
    n += 1
p.wait()
print("cmdpipe", n, total)
