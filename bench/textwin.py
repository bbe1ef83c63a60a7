# textwin: 100,000 lines inserted at the end of a tkinter Text widget of
# 80 x 24 characters in a shown window, then shown at its end, with
# update() until the screen has them (it needs DISPLAY).  Tk lays out and
# draws only what is visible once it is idle, so the view is moved to the
# end once, not after every line.
import sys
import tkinter

N = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
root = tkinter.Tk()
root.title("textwin")
text = tkinter.Text(root, width=80, height=24)
text.pack()
root.update()
total = 0
for i in range(1, N + 1):
    s = "line %d of the text written to the window" % i
    text.insert("end", s + "\n")
    total += len(s)
text.see("end")
root.update()
print("textwin", N, total)
root.destroy()
