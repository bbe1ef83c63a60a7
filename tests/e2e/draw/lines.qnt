# Lines, outlines and fills read back with Pixel on a hidden 20 x 10
# window drawn in red: end pixels, inclusive outlines, exclusive fills,
# the origin offset, batches joined into one line, closed polygons, and
# the argument errors.
$include "inc/pixrows.qnt"

procedure main()
   w := open("lines", "g", "size=20,10", "canvas=hidden", "fg=red") | stop("open failed")
   DrawLine(w, 2, 3, 8, 3)
   write("line      ", row(w, 3, 1, 9))
   DrawRectangle(w, 12, 1, 0, 0)
   write("0x0 rect  ", row(w, 1, 11, 13), " ", row(w, 0, 11, 13), row(w, 2, 11, 13))
   FillRectangle(w, 0, 6, 3, 2)
   every y := 5 to 8 do write("fill y", y, "   ", row(w, y, 0, 3))
   DrawRectangle(w, 14, 5, 4, 2)
   every y := 4 to 8 do write("rect y", y, "   ", row(w, y, 13, 19))

   w5 := open("dx", "g", "size=20,10", "canvas=hidden", "fg=red", "dx=5") | stop("open failed")
   DrawPoint(w5, 0, 0)
   write("dx 5      ", row(w5, 0, -5, 2), " ", row(w, 0, 0, 7))

   # 9 pairs: one polyline of points 1-8 and one of 8-9, joined; in xor
   # the shared point 8 is drawn by both and so cancels, showing the join.
   wx := open("xor", "g", "size=20,10", "canvas=hidden", "fg=red", "drawop=xor") | stop("open failed")
   DrawLine(wx, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 9, 0)
   write("9 pairs   ", row(wx, 0, 0, 10))
   EraseArea(w)
   DrawLine(w, 15, 8)
   write("1 pair    ", row(w, 8, 14, 16))
   # A triangle of 3 pairs closes back to its first point.
   EraseArea(w)
   DrawPolygon(w, 1, 1, 7, 1, 1, 7)
   every y := 0 to 8 do write("tri y", y, "    ", row(w, y, 0, 8))
   EraseArea(w)
   FillPolygon(w, 1, 1, 5, 1, 5, 4, 1, 4)
   every y := 0 to 5 do write("poly y", y, "   ", row(w, y, 0, 6))
   EraseArea(w)
   DrawSegment(w, 0, 9, 3, 9, 10, 9, 12, 9)
   write("segments  ", row(w, 9, 0, 13))

   # Pixel over a rectangle that leaves the canvas: the positions outside
   # read as the background colour.
   wp := open("pixel", "g", "size=4,2", "canvas=hidden", "fg=red", "bg=blue") | stop("open failed")
   FillRectangle(wp)
   every y := -1 to 2 do write("pixel y", left(y, 3), " ", row(wp, y, -2, 5))
   Bg(wp, "white")
   n := 0
   every p := Pixel(wp, -500, -500, 1000, 1000) do if p == "65535,0,0" then n +:= 1
   write("bg white ", row(wp, -1, -1, 1), " ", row(wp, 0, 2, 5), "; red in 1000 x 1000: ", n)
   close(wp)

   every e := ![
         "DrawLine(w, 1, 2, 3)", "DrawLine(w)", "DrawLine(w, 32768, 0)", "DrawLine(w, 0, -32769)",
         "DrawLine(w, 32767, -32768)", "DrawSegment(w, 1, 2, 3)", "DrawLine(w, \"a\", 1)",
         "DrawPoint(w, 1)", "FillPolygon(w, 1, 2, 3)", "DrawRectangle(w, \"x\")",
         "DrawLine(open(\"lines.qnt\"), 1, 1)"] do {
      &error := 1
      r := &null
      r := case e of {
         "DrawLine(w, 1, 2, 3)": DrawLine(w, 1, 2, 3)
         "DrawLine(w)": DrawLine(w)
         "DrawLine(w, 32768, 0)": DrawLine(w, 32768, 0)
         "DrawLine(w, 0, -32769)": DrawLine(w, 0, -32769)
         "DrawLine(w, 32767, -32768)": DrawLine(w, 32767, -32768)
         "DrawSegment(w, 1, 2, 3)": DrawSegment(w, 1, 2, 3)
         "DrawLine(w, \"a\", 1)": DrawLine(w, "a", 1)
         "DrawPoint(w, 1)": DrawPoint(w, 1)
         "FillPolygon(w, 1, 2, 3)": FillPolygon(w, 1, 2, 3)
         "DrawRectangle(w, \"x\")": DrawRectangle(w, "x")
         "DrawLine(open(\"lines.qnt\"), 1, 1)": DrawLine(open("lines.qnt"), 1, 1)
      }
      write(left(e, 36), if &error = 0 then "error " || &errornumber || " " || (image(&errorvalue) | "none")
                          else if /r then "fails" else "ok")
   }
   # With &window null every drawing builtin is error 140 on it.
   &window := &null
   &error := 1
   DrawLine(1, 2)
   write("&window null: ", &errornumber, " ", image(&errorvalue))
   # The window is the result; a closed one makes drawing fail.
   &window := w
   write(image(DrawLine(3, 3)) == image(w))
   close(w)
   write(image(DrawLine(w, 3, 3)) | "closed window: fails")
end
