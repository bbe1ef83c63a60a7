# The other program: reads the clipboard in its text forms, or owns it
# (the text given with Python's escapes) and keeps serving it while the
# commands after the text run.
import subprocess
import sys
import tkinter

root = tkinter.Tk()
root.withdraw()
if sys.argv[1] == "read":
    for t in ("TARGETS", "UTF8_STRING", "STRING"):
        print(t, ascii(root.selection_get(selection="CLIPBOARD", type=t).strip()))
else:
    root.clipboard_clear()
    root.clipboard_append(sys.argv[2].encode("ascii").decode("unicode_escape"))
    root.update()
    for cmd in sys.argv[3:]:
        p = subprocess.Popen(cmd, shell=True)
        while p.poll() is None:
            root.update()
            root.after(10)
root.destroy()
