# prodcons: a producer thread and the main program as its consumer pass N
# small integers through a bounded queue (capacity 1024, as a thread's
# outbox has), printing the same line as the Veqent program.
import queue
import sys
import threading

N = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
q = queue.Queue(maxsize=1024)

def producer(n):
    for i in range(1, n + 1):
        q.put(i)

t = threading.Thread(target=producer, args=(N,))
t.start()
s = 0
w = 0
for k in range(1, N + 1):
    x = q.get()
    s += x
    w = (w + k * (x % 1000)) % 1000003
t.join()
print("prodcons", N, s, w)
