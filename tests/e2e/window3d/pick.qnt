# A lit scene on a virtual X server, then picking: a press queues, after
# its own three values, the names of the sections under the pointer,
# nested ones joined by "-", the nearest object first.  A section hidden
# through the display list is neither drawn nor picked.
procedure main()
   w := open("pick", "gl", "size=640,192", "pick=on") | stop("open failed: ", &errornumber)
   WSection(w, "hidden")
   DrawCube(w, 0, 0, -3, 0.3)
   WSection(w)
   WSection(w, "a")
   DrawSphere(w, 0, 0, -5, 0.5)
   WSection(w)
   WSection(w, "n")
   WSection(w, "m")
   DrawCube(w, -1.5, 0, -5, 0.5)
   WSection(w)
   WSection(w)
   WSection(w, "near")
   DrawSphere(w, 1.2, 0, -4, 0.2)
   WSection(w)
   WSection(w, "far")
   DrawSphere(w, 1.5, 0, -5, 0.4)
   WSection(w)
   WindowContents(w)[2].skip := 1
   Refresh(w)
   Pending(w)
   close(open("ready", "w"))
   presses := 0
   t := &time
   while presses < 4 & &time - t < 20000 do {
      q := Pending(w)
      if *q = 0 then { delay(10); next }
      v := get(q)
      get(q); get(q)
      if v === -1 then {
         presses +:= 1
         picked := []
         # The picks arrive with the press, in the same poll.
         if type(q[1]) == "list" then picked := get(q)
         writes("press ", presses, ":")
         every writes(" ", !picked)
         write()
      }
   }
   close(w)
end
