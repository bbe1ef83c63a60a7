# Image strings drawn with DrawImage, and ReadImage with an offset origin
# or a palette; Pixel shows what reached the canvas.
procedure row(w, x, y, n)
   s := ""
   every s ||:= Pixel(w, x, y, n, 1) || " "
   return s
end

procedure try(label, e)
   write(label, ": ", if @e then "ok" else "failed")
end

procedure main()
   w := open("drawimage", "g") | stop("open failed: ", &errornumber)
   try("c1, width 4, four keys", create DrawImage(w, 0, 0, "4,c1,0000"))
   write("  ", row(w, 0, 0, 5))
   write("  ", row(w, 0, 1, 1))
   try("c1, width 4, five keys", create DrawImage(w, 0, 2, "4,c1,00000"))
   try("palette c7", create DrawImage(w, 0, 2, "4,c7,0000"))
   try("palette g0", create DrawImage(w, 0, 2, "4,g0,0000"))
   try("no comma after the width", create DrawImage(w, 0, 2, "4 c1,0000"))
   try("width 0", create DrawImage(w, 0, 2, "0,c1,0000"))
   try("a key c1 does not have", create DrawImage(w, 0, 2, "2,c1,0\001"))
   try("spaces around the parts and between keys", create DrawImage(w, 0, 2, " 2 , c1 , 0 0"))
   # In c1 the comma is a key: three pixels do not fill rows of 2.
   try("a comma among c1 keys", create DrawImage(w, 0, 3, "2,c1,0,0"))
   write("  ", row(w, 0, 2, 3))
   try("bilevel, width 8, four digits", create DrawImage(w, 10, 0, "8,#ff 81"))
   write("  ", row(w, 10, 1, 3))
   try("bilevel, three digits", create DrawImage(w, 10, 4, "8,#ff8"))
   try("bilevel, a bad digit", create DrawImage(w, 10, 4, "8,#fg"))
   try("bilevel, no digits", create DrawImage(w, 10, 4, "8,~"))
   &error := 1
   DrawImage(w, 1, 2)
   write("two arguments: ", &errornumber)
   &error := 1
   DrawImage(w, "x", 2, "1,c1,0")
   write("x not an integer: ", &errornumber, " ", image(&errorvalue))
   # With dx and dy, ReadImage without a position puts the image at the
   # canvas origin; at 0, 0 it goes to (dx, dy).
   w2 := open("offset", "g", "dx=50", "dy=5") | stop("open with dx failed")
   try("red3.bmp without a position", create ReadImage(w2, "red3.bmp"))
   try("red3.bmp at 0,0", create ReadImage(w2, "red3.bmp", 0, 0))
   write("  origin ", row(w2, -50, -5, 2), " at dx,dy ", row(w2, 0, 0, 2), " between ", row(w2, -40, -5, 1))
   close(w2)
   try("red3.bmp reduced to g2", create ReadImage(w, "red3.bmp", 100, 0, "g2"))
   write("  ", row(w, 100, 0, 3))
   try("palette c9", create ReadImage(w, "red3.bmp", 100, 0, "c9"))
   &error := 1
   ReadImage(w, "red3.bmp", 100, 0, [])
   write("palette a list: ", &errornumber)
   close(w)
end
