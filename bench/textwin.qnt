# textwin: 100,000 lines written to a shown window of 80 x 24 characters,
# which scrolls by a line at each of them once it is full; compare with
# textwin.py (a tkinter Text widget).  Run it with DISPLAY set (bench/xrun
# starts a virtual X server for it).
procedure main(args)
   local n, w, i, s, sum
   n := integer(args[1]) | 100000
   w := open("textwin", "g", "rows=24", "columns=80") | stop("no window: ", &errornumber)
   sum := 0
   every i := 1 to n do {
      s := "line " || i || " of the text written to the window"
      write(w, s)
      sum +:= *s
   }
   WSync(w)
   write("textwin ", n, " ", sum)
   close(w)
end
