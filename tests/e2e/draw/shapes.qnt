# Arcs, circles and curves: angle handling by the pixels each draws, the
# argument errors, and DrawCurve's point list without a window.
$include "inc/pixrows.qnt"

# The red pixels of the canvas as a set of "x,y" texts.
procedure drawn(w)
   s := set()
   every y := 0 to WHeight - 1 do every x := 0 to WWidth - 1 do
      if Pixel(w, x, y, 1, 1) == "65535,0,0" then insert(s, x || "," || y)
   return s
end

global WWidth, WHeight

# What one call draws on a fresh canvas.
procedure shape(f, args[])
   w := open("shape", "g", "size=" || WWidth || "," || WHeight, "canvas=hidden", "fg=red") | stop("open failed")
   f ! push(args, w)
   s := drawn(w)
   close(w)
   return s
end

procedure same(a, b)
   if *a ~= *b then fail
   every x := !a do if not member(b, x) then fail
   return
end

procedure main()
   WWidth := WHeight := 24
   full := shape(DrawArc, 2, 2, 18, 18)
   write("full ellipse      ", *full, " pixels")
   write("alpha 7 is full   ", if same(full, shape(DrawArc, 2, 2, 18, 18, 0, 7)) then "yes" else "no")
   write("alpha -1 = 2pi-1  ", if same(shape(DrawArc, 2, 2, 18, 18, 0, -1),
                                      shape(DrawArc, 2, 2, 18, 18, 2 * &pi - 1, 1)) then "yes" else "no")
   write("         vs 0, 1  ", if same(shape(DrawArc, 2, 2, 18, 18, 0, -1),
                                      shape(DrawArc, 2, 2, 18, 18, 0, 1)) then "same" else "differs")
   write("theta 7 = 7-2pi   ", if same(shape(FillArc, 2, 2, 18, 18, 7, 1),
                                      shape(FillArc, 2, 2, 18, 18, 7 - 2 * &pi, 1)) then "yes" else "no")
   write("circle = its arc  ", if same(shape(DrawCircle, 11, 11, 9), shape(DrawArc, 2, 2, 18, 18)) then "yes" else "no")
   write("radius -9 = 9     ", if same(shape(FillCircle, 11, 11, -9), shape(FillCircle, 11, 11, 9)) then "yes" else "no")
   write("  with pi turned  ", if same(shape(FillCircle, 11, 11, -9, 0, 1), shape(FillCircle, 11, 11, 9, &pi, 1))
                                then "yes" else "no")

   # The quarter from theta 0 runs clockwise on the screen, from the right
   # end down to the bottom; alpha -pi is the half that starts pi earlier,
   # over the top.
   WWidth := 13; WHeight := 13
   every a := ["quarter", FillArc, 0, 0, 12, 12, 0, &pi / 2] | ["alpha -pi", DrawCircle, 6, 6, 6, 0, -&pi] |
              ["pie -pi/2", FillCircle, 6, 6, 6, 0, -&pi / 2] do {
      w := open("shape", "g", "size=13,13", "canvas=hidden", "fg=red") | stop("open failed")
      a[2] ! ([w] ||| a[3:0])
      every y := 0 to 12 do write(left(a[1], 10), row(w, y, 0, 12))
      close(w)
   }

   w := open("shape", "g", "size=20,20", "canvas=hidden", "fg=red") | stop("open failed")
   every e := !["DrawArc(w, 0, 0, 9, 9, 0, 10)", "DrawArc(w, 0, 0, 9, 9, 0, -9.5)", "DrawArc(w, 0, 0, 9, 9, \"a\")",
                "DrawCircle(w, 1, 2)", "DrawCircle(w, 1, 2, \"r\")", "DrawCircle(w, 1, 2, 3, 4, 5, 6)",
                "FillArc(w)", "DrawCurve(w, 1)", "DrawCurve(w, 0, 0, 5, 5, 9, 0)"] do {
      &error := 1
      r := &null
      r := case e of {
         "DrawArc(w, 0, 0, 9, 9, 0, 10)": DrawArc(w, 0, 0, 9, 9, 0, 10)
         "DrawArc(w, 0, 0, 9, 9, 0, -9.5)": DrawArc(w, 0, 0, 9, 9, 0, -9.5)
         "DrawArc(w, 0, 0, 9, 9, \"a\")": DrawArc(w, 0, 0, 9, 9, "a")
         "DrawCircle(w, 1, 2)": DrawCircle(w, 1, 2)
         "DrawCircle(w, 1, 2, \"r\")": DrawCircle(w, 1, 2, "r")
         "DrawCircle(w, 1, 2, 3, 4, 5, 6)": DrawCircle(w, 1, 2, 3, 4, 5, 6)
         "FillArc(w)": FillArc(w)
         "DrawCurve(w, 1)": DrawCurve(w, 1)
         "DrawCurve(w, 0, 0, 5, 5, 9, 0)": DrawCurve(w, 0, 0, 5, 5, 9, 0)
      }
      write(left(e, 34), if &error = 0 then "error " || &errornumber || " " || (image(&errorvalue) | "none")
                          else if /r then "fails" else "ok")
   }
   # A closed curve through its start and a straight one of two pairs.
   EraseArea(w)
   DrawCurve(w, 2, 2, 17, 2, 17, 17, 2, 17, 2, 2)
   write("closed curve ", row(w, 2, 0, 19), " ", row(w, 10, 0, 19))
   EraseArea(w)
   DrawCurve(w, 2, 5, 9, 5)
   write("two pairs    ", row(w, 5, 0, 11))

   # Without a window DrawCurve answers the points.
   &window := &null
   every l := DrawCurve(0, 0, 3, 0) | DrawCurve(0, 0, 2, 4, 6, 0) do {
      s := ""
      every s ||:= !l || " "
      write("list ", s)
   }
   write("one pair ", image(DrawCurve(5, 5)))
end
