# Redraws replay the display list.  An entry no redraw knows ("probe")
# says on standard error each time a redraw reaches it, which shows how
# far every redraw got; a marker line on standard error starts each case,
# after the redraws its window owed when it opened.
procedure probe(w, name)
   put(WindowContents(w), [name, 999])
end

procedure main()
   &error := -1
   # A push the list never pops does not pile up: every redraw draws.
   w := open("r", "gl") | stop("open failed: ", &errornumber)
   PushMatrix(w)
   probe(w, "after-push")
   Pending(w)
   write(&errout, "== push")
   every 1 to 50 do Refresh(w)
   close(w)

   # A bad setting fails each redraw where it stands.
   w := open("r", "gl") | stop("open failed: ", &errornumber)
   probe(w, "before-dim")
   put(WindowContents(w), ["dim", 336, 5])
   probe(w, "after-dim")
   Pending(w)
   write(&errout, "== dim")
   every 1 to 3 do Refresh(w)
   close(w)

   # A hidden section is passed over; 3D text inside a section still
   # lets it close.
   w := open("r", "gl") | stop("open failed: ", &errornumber)
   Pending(w)
   write(&errout, "== hidden")
   m := WSection(w, "t")
   DrawString(w, 0, 0, -5, "hi")
   probe(w, "hidden")
   write("closed: ", WSection(w), " count ", m.count)
   m.skip := 1
   Refresh(w)
   close(w)
   write(&errout, "== end")

   # dim given to open holds in the context and over redraws.
   w := open("r", "gl", "dim=2") | stop("open failed: ", &errornumber)
   every 1 to 2 do {
      DrawSphere(w, 0, 0, -5, 1) | write("sphere at dim 2: ", &errornumber)
      DrawDisk(w, 0, 0, -5, 1, 2) & write("disk drawn")
      Refresh(w)
   }
   close(w)
   open("r", "gl", "dim=5") | write("dim 5: ", &errornumber, " ", &errorvalue)
   open("r", "gl", "slices=0") | write("slices 0: ", &errornumber, " ", &errorvalue)
   open("r", "gl", "eyepos=1,2,x") | write("eyepos: ", &errornumber, " ", &errorvalue)
   open("r", "gl", "fovangle=180") | write("fovangle 180 fails")
end
