# The standard dialogs as modal windows of their own, answered by keys:
# Return presses the default button, Escape cancels and the builtin
# fails.  Before each dialog the program leaves a mark for the driver.
procedure main()
   w := open("xdialogs", "g", "size=300,200") | stop("no window")
   mkdir("sub")
   close(open("sub/a.txt", "w"))
   close(open("sub/b.dat", "w"))
   M := ["Save?"]
   B := ["Yes", "No", "Cancel"]
   mark("select")
   write("select, Return: ", WinSelectDialog(w, M, B) | "failed")
   mark("select2")
   write("select, Escape: ", WinSelectDialog(w, M, B) | "failed")
   write("Ok and Retry: ", WinSelectDialog(w, M, ["Ok", "Retry"]) | "failed")
   every writes(!M | !B, " ")
   write()
   mark("ok")
   write("two lines, no buttons, Return: ", WinSelectDialog(w, ["Done.", "Really!"]) | "failed")
   mark("save")
   write("save, notes typed: ", WinSaveDialog(w, "Save as:", "", 50, "Text|*.txt|", 1, "sub") | "failed")
   mark("save2")
   write("save, filter split at ;: ",
         WinSaveDialog(w, "Save as:", "notes", 50, "Data;*.dat;Text;*.txt;", 2, "sub") | "failed")
   mark("open")
   write("open, missing then a.txt: ", WinOpenDialog(w, "Open:", "", 50, "All|*.*|", 1, "sub") | "failed")
   mark("colour")
   write("colour, Return: ", WinColorDialog(w, "red") | "failed")
   mark("colour2")
   write("colour, a custom grey: ", WinColorDialog(w, "red") | "failed")
   mark("font")
   writes("font, Return:")
   every writes(" ", WinFontDialog(w, "mono,12,bold"))
   write()
   mark("font2")
   write("font, Escape: ", WinFontDialog(w) | "failed")
end

procedure mark(name)
   close(open(name, "w"))
end
