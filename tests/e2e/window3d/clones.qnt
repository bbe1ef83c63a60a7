# Bindings over one 3D window: a Clone and a Couple each name sections in
# a selection buffer of their own, and closing them in any order leaves
# the others drawing.  Clone with "gl" asks for a 3D subwindow, which is
# not made.
procedure main()
   &error := -1
   w := open("c", "gl", "size=64,64", "pick=on") | stop("open failed: ", &errornumber)
   c := Clone(w, "fg=red") | stop("clone failed")
   write("clone is 3D: ", WAttrib(c, "pick"), " ", WAttrib(c, "eye"))
   WSection(c, "a")
   DrawCube(c, 0, 0, -3, 1)
   WSection(c)
   k := Couple(w, c) | stop("couple failed")
   WSection(k, "b")
   DrawSphere(k, 0, 0, -4, 0.5)
   WSection(k)
   every e := !WindowContents(w) do
      if type(e) == "gl_mark" then write(e.section_name, " ", e.int_code, " ", e.count)
   Clone(w, "gl") | write("gl subwindow: ", &errornumber)
   Uncouple(k)
   close(c)
   Refresh(w)
   WSection(w, "c")
   DrawCube(w, 1, 0, -3, 0.5)
   WSection(w)
   Refresh(w)
   write(*WindowContents(w), " entries")
   close(w)
end
