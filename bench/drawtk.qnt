# drawtk: 100,000 lines and 100,000 filled rectangles at places from a
# linear congruential generator on a shown 1000 x 1000 window, until the
# screen has them; compare with drawtk.py (tkinter's Canvas).  Run it
# with DISPLAY set (an X server; Xvfb will do).
procedure main(args)
   local n, w, s, i, x, y
   n := integer(args[1]) | 100000
   w := open("drawtk", "g", "size=1000,1000") | stop("no window: ", &errornumber)
   s := 42
   every i := 1 to n do {
      s := (s * 1103515245 + 12345) % 2147483648; x := s % 1000
      s := (s * 1103515245 + 12345) % 2147483648; y := s % 1000
      s := (s * 1103515245 + 12345) % 2147483648
      DrawLine(w, x, y, s % 1000, (s / 1000) % 1000)
   }
   every i := 1 to n do {
      s := (s * 1103515245 + 12345) % 2147483648; x := s % 1000
      s := (s * 1103515245 + 12345) % 2147483648; y := s % 1000
      FillRectangle(w, x, y, s % 50, (s / 1000) % 50)
   }
   write("drawtk ", n, " ", s)
   close(w)
end
