# fibwin: the fib workload with a tkinter window open (it needs DISPLAY).
import sys
import tkinter

N = int(sys.argv[1]) if len(sys.argv) > 1 else 35
root = tkinter.Tk()
root.title("fibwin")
root.update()

def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)

print("fibwin", N, fib(N))
root.destroy()
