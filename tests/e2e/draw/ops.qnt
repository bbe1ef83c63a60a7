# Raster operations by their truth tables, reverse drawing, pattern
# brushes opaque and transparent, clipping of every kind of primitive, and
# CopyArea from partly outside its source.
$include "inc/pixrows.qnt"

# The truth table of an operation as the number whose bit 2 * pen +
# destination is the result: pixel 0 holds pen 1 over destination 1 in
# red, pen 0 over 1 in green and pen 1 over 0 in blue, pixel 1 pen 0
# over destination 0.
procedure table(op)
   w := open("op", "g", "size=2,1", "canvas=hidden", "drawop=" || op) | stop("open failed")
   Bg(w, "yellow"); EraseArea(w, 0, 0, 1, 1)
   Bg(w, "black"); EraseArea(w, 1, 0, 1, 1)
   Fg(w, "magenta"); FillRectangle(w, 0, 0, 1, 1)
   Fg(w, "black"); FillRectangle(w, 1, 0, 1, 1)
   a := []; every put(a, Pixel(w, 0, 0, 2, 1))
   close(w)
   bit := create !a[1] ? tab(0) | &fail
   p0 := a[1]; p1 := a[2]
   p0 ? { r := tab(many(&digits)); move(1); g := tab(many(&digits)); move(1); b := tab(0) }
   t := (if r = 65535 then 8 else 0) + (if b = 65535 then 4 else 0) + (if g = 65535 then 2 else 0) +
        (if p1 ? tab(many(&digits)) = 65535 then 1 else 0)
   return t
end

procedure main()
   every op := !["clear", "nor", "andReverse", "copyInverted", "andInverted", "invert", "xor", "nand",
                 "and", "equiv", "noop", "orReverse", "copy", "orInverted", "or", "set"] do
      write(left(op, 13), table(op))

   # Points ignore the operation: drawn twice in xor they stay.
   w := open("points", "g", "size=6,1", "canvas=hidden", "fg=red", "drawop=xor") | stop("open failed")
   DrawPoint(w, 1, 0, 1, 0, 3, 0)
   DrawPoint(w, 3, 0)
   write("points in xor ", row(w, 0, 0, 5))
   close(w)

   # Reverse draws the foreground over the background, and undoes itself.
   w := open("rev", "g", "size=12,3", "canvas=hidden", "fg=red", "drawop=reverse") | stop("open failed")
   FillRectangle(w, 2, 1, 6, 1)
   write("reverse once  ", row(w, 1, 0, 11))
   FillRectangle(w, 2, 1, 6, 1)
   DrawRectangle(w, 0, 0, 11, 2)
   DrawRectangle(w, 0, 0, 11, 2)
   every y := 0 to 2 do write("reverse twice ", row(w, y, 0, 11))
   close(w)

   # Pattern brushes tile from the canvas origin: 1 bits in the foreground,
   # 0 bits in the background when opaque and untouched when transparent.
   every fs := "textured" | "masked" do every pat := "gray" | "4,#5A5A" | "diagonal" do {
      w := open("pat", "g", "size=12,8", "canvas=hidden", "fg=red", "bg=white", "fillstyle=" || fs,
                "pattern=" || pat) | stop("open failed")
      Bg(w, "blue"); EraseArea(w); Bg(w, "white")
      FillRectangle(w, 1, 0, 10, 4)
      every y := 0 to 3 do write(left(fs || " " || pat, 18), row(w, y, 0, 11))
      close(w)
   }

   # The clip rectangle bounds every primitive: drawn over the whole
   # canvas, only its 4 x 3 pixels change.
   w := open("clip", "g", "size=10,8", "canvas=hidden", "fg=red") | stop("open failed")
   Clip(w, 3, 2, 4, 3)
   FillRectangle(w)
   DrawLine(w, 0, 0, 9, 7)
   FillCircle(w, 5, 4, 6)
   DrawString(w, 0, 7, "MMMM")
   EraseArea(w, 4, 3, 1, 1)
   DrawRectangle(w)
   DrawPoint(w, 3, 2, 0, 0)
   every y := 0 to 7 do write("clip ", row(w, y, 0, 9))
   Clip(w)
   FillRectangle(w, 0, 0, 2, 1)
   write("unclipped ", row(w, 0, 0, 9))
   # CopyArea from partly outside the source: the strip outside takes the
   # background; the result is the window.
   EraseArea(w)
   FillRectangle(w, 0, 0, 4, 3)
   write("result is the window: ", if image(CopyArea(w, -2, 0, 5, 3, 5, 4)) == image(w) then "yes" else "no")
   every y := 3 to 7 do write("copy ", row(w, y, 0, 9))
   w2 := open("second", "g", "size=6,2", "canvas=hidden", "bg=blue") | stop("open failed")
   EraseArea(w2)
   CopyArea(w, w2, 2, 0, 4, 1, 1, 1)
   write("to another    ", row(w2, 1, 0, 5))
   &error := 1
   CopyArea(w, open("ops.qnt"), 0, 0)
   write("not a window: ", &errornumber, " ", image(&errorvalue))
   close(w2)
   &error := 1
   CopyArea(w, w2, 0, 0)
   write("closed: ", &errornumber, " ", image(&errorvalue))
end
