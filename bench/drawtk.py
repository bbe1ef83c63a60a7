# drawtk: the drawing workload on tkinter's Canvas in a shown window (it
# needs DISPLAY): the same lines and rectangles, then update() until the
# screen has them.
import sys
import tkinter

N = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
root = tkinter.Tk()
root.title("drawtk")
canvas = tkinter.Canvas(root, width=1000, height=1000, background="white", highlightthickness=0)
canvas.pack()
s = 42
for i in range(N):
    s = (s * 1103515245 + 12345) % 2147483648; x = s % 1000
    s = (s * 1103515245 + 12345) % 2147483648; y = s % 1000
    s = (s * 1103515245 + 12345) % 2147483648
    canvas.create_line(x, y, s % 1000, (s // 1000) % 1000, fill="black")
for i in range(N):
    s = (s * 1103515245 + 12345) % 2147483648; x = s % 1000
    s = (s * 1103515245 + 12345) % 2147483648; y = s % 1000
    canvas.create_rectangle(x, y, x + s % 50, y + (s // 1000) % 50, fill="black", outline="")
root.update()
print("drawtk", N, s)
root.destroy()
