# imgpng: a 1000 x 1000 picture of 216 colours in 8 x 8 blocks written to
# a PNG file and read back onto the window, 10 times, on the null back
# end; compare with imgpng.py (Pillow saving and loading the same).
procedure main(args)
   local rounds, w, f, i, c, xb, yb, p
   rounds := integer(args[1]) | 10
   w := open("imgpng", "g", "size=1000,1000", "gamma=1.0") | stop("no window: ", &errornumber)
   # Block (xb, yb) has colour (7 xb + 13 yb) mod 216, drawn colour by
   # colour; 31 undoes the factor 7 modulo 216.
   every c := 0 to 215 do {
      Fg(w, (c % 6) * 13107 || "," || (c / 6 % 6) * 13107 || "," || (c / 36) * 13107)
      every yb := 0 to 124 do {
         xb := (c - 13 * yb) * 31 % 216
         if xb < 0 then xb +:= 216
         if xb < 125 then FillRectangle(w, xb * 8, yb * 8, 8, 8)
      }
   }
   f := (getenv("BENCH_DIR") | "/tmp") || "/imgpng.png"
   every i := 1 to rounds do {
      WriteImage(w, f) | stop("cannot write ", f)
      EraseArea(w)
      ReadImage(w, f) | stop("cannot read ", f)
   }
   remove(f)
   p := ""
   every p ||:= " " || (Pixel(w, 999, 999, 1, 1) ? (tab(many(&digits)) / 257 || "," || (move(1), tab(many(&digits))) / 257 || "," || (move(1), tab(0)) / 257))
   write("imgpng 1000 ", rounds, p)
   close(w)
end
