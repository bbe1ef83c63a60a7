# Input reaches a window's event queue as three values an event: the
# value, then x and y words carrying the position and the modifier keys.
# Collections between the events move the queue, which the window keeps.
procedure main(args)
   w := open("events", "g") | stop("open failed: ", &errornumber)
   q := Pending(w, "z", 16r50003, 7)
   write("added: ", *q, " ", image(q[1]), " ", iand(q[2], 16rFFFF), " ", q[3])
   while get(q)
   if args[1] == "x11" then {
      close(open("ready", "w"))
      t := &time
      # Eleven events are expected.
      while *Pending(w) < 33 & &time - t < 20000 do {
         every 1 to 50 do l := [1, 2, 3]
         collect()
      }
      q := Pending(w)
      while v := get(q) do {
         x := get(q)
         y := get(q)
         write(image(v), " at ", iand(x, 16rFFFF), ",", iand(y, 16rFFFF),
               if iand(x, 16r10000) ~= 0 then " control" else "",
               if iand(x, 16r20000) ~= 0 then " meta" else "",
               if iand(x, 16r40000) ~= 0 then " shift" else "")
      }
   }
   close(w)
   q := Pending(w, 1)
   write("closed ", *q, " ", q[1])
end
