# A window as a text terminal: tabs, the text cursor of GotoRC and GotoXY,
# scrolling at the bottom, text past the right edge and the echo of typed
# input, shown by a screenshot under X.
procedure main(args)
   # Rows and columns given to open count 8 x 16 cells, as the font is
   # measured only once the window is made; given later they count the
   # font's own cells.
   w := open("text", "g", "rows=24", "columns=40") | stop("open failed")
   write("opened: ", WAttrib(w, "size"), " rows ", WAttrib(w, "rows"))
   WAttrib(w, "rows=24", "columns=40")
   write("size: ", WAttrib(w, "size"), " rows ", WAttrib(w, "rows"))
   writes(w, "a\tb")
   write("after a, tab, b: column ", WAttrib(w, "col"))
   writes(w, "\tc")
   write("another tab: column ", WAttrib(w, "col") - 1)
   GotoRC(w, 3, 5)
   write("GotoRC(3, 5): ", WAttrib(w, "row"), ", ", WAttrib(w, "col"))
   GotoXY(w, 7, 40)
   write("GotoXY(7, 40): ", WAttrib(w, "x"), ", ", WAttrib(w, "y"))
   GotoRC(w)
   write("GotoRC(): ", WAttrib(w, "x"), ", ", WAttrib(w, "y"), " ascent ", WAttrib(w, "ascent"))
   &error := 1
   GotoRC(w, &null, 3)
   write("GotoRC(&null, 3): error ", &errornumber)
   &error := 0

   # 25 lines in 24 rows: one scroll, the first line gone.
   every i := 1 to 24 do write(w, "line ", i)
   writes(w, "line 25 ", repl("x", 40))
   x := WAttrib(w, "x")
   writes(w, "never shown")
   write("past the edge the cursor moves on: ", WAttrib(w, "x") - x, " = 11 x ", WAttrib(w, "fwidth"))
   write("row after 25 lines: ", WAttrib(w, "row"))

   GotoRC(w, 12, 1)
   writes(w, "typed: ")
   if args[1] == "type" then {
      close(open("reading", "w"))
      write("read: ", image(read(w)))
      write("row after the return: ", WAttrib(w, "row"))
      close(open("waiting", "w"))
      while stat("waiting") do delay(20)
   }
   close(w)
end
