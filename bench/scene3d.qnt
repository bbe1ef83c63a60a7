# scene3d: a 3D window's display list of 20,000 small triangles and 2,000
# translations, drawn again by 100 Refresh calls; compare with scene3d.py,
# the same scene in immediate mode through PyOpenGL.  Run it with DISPLAY
# set (Xvfb will do) or on the null back end.  The triangles are entries
# the program appends itself, of the form FillPolygon records.
procedure main(args)
   local n, frames, w, i, L, a
   n := integer(args[1]) | 20000
   frames := integer(args[2]) | 100
   w := open("scene3d", "gl", "buffer=on") | stop("no window: ", &errornumber)
   every i := 0 to n - 1 do {
      if i % 10 = 0 then Translate(w, 0.001, 0, 0)
      x := (i % 100) * 0.02 - 1
      y := (i / 100 % 100) * 0.02 - 1
      a := array(9, 0.0)
      every a[1 | 4 | 7] := x
      a[4] +:= 0.015
      every a[2 | 5 | 8] := y
      a[8] +:= 0.015
      every a[3 | 6 | 9] := -5.0
      put(WindowContents(w), ["FillPolygon", 176, a])
   }
   every 1 to frames do Refresh(w)
   write("scene3d ", n, " ", frames, " ", *WindowContents(w))
   close(w)
end
