# Bindings over one 3D window: a Clone and a Couple each name sections in
# a selection buffer of their own; uncoupling one leaves the others
# drawing, and closing one closes the window for all.  Clone with "gl"
# makes a 3D subwindow with a display list and picking of its own.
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
   s := Clone(w, "gl", "size=32,32", "bg=blue", "pick=on") | stop("3D subwindow failed: ", &errornumber)
   write("subwindow: ", WAttrib(s, "size"), " ", WAttrib(s, "pick"), " ", *WindowContents(s), " entry")
   WSection(s, "s")
   DrawCube(s, 0, 0, -3, 1)
   WSection(s)
   Refresh(s)
   write("cube ", Pixel(s, 16, 16, 1, 1), ", background ", Pixel(s, 1, 1, 1, 1))
   write(WindowContents(s)[2].section_name, " ", WindowContents(s)[2].int_code)
   close(s)
   Uncouple(k)
   Refresh(w)
   WSection(w, "c")
   DrawCube(w, 1, 0, -3, 0.5)
   WSection(w)
   Refresh(w)
   write(*WindowContents(w), " entries")
   # Closing one binding of a window closes the window for all of them.
   close(c)
   write(if Refresh(w) then "still drawing" else "closed with its clone")
   close(w)
end
