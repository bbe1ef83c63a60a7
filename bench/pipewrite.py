# pipewrite: write 1,000,000 lines into `wc -l` through a subprocess's pipe,
# flushing after each line as the Veqent program's write does (with the
# argument "buffered" the file object buffers instead), and report what wc
# counted.
import subprocess
import sys

flush = not (len(sys.argv) > 1 and sys.argv[1] == "buffered")
p = subprocess.Popen(["wc", "-l"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
for i in range(1, 1000001):
    p.stdin.write("line %d\n" % i)
    if flush:
        p.stdin.flush()
p.stdin.close()
print("pipewrite", int(p.stdout.read()))
p.wait()
