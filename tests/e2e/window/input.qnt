# Events the program queues itself: the packing of the x and y words,
# lines read with editing, the &x/&y/&row/&col conversions, waiting with a
# time limit, Active's turns, and two threads sharing one queue.
procedure main()
   w := open("input", "g", "canvas=hidden") | stop("open failed")
   # Position -1, no modifiers, an interval of 312 x 16 ms.
   Pending(w, "q", 65535, 288882688)
   write(image(Event(w)), " x ", &x, " y ", &y, " interval ", &interval)
   Pending(w, -1, 16r1000A, 16r20003)
   write(Event(w), " x ", &x, " y ", &y, " interval ", &interval, if &control then " control" else "",
         if &shift then " shift" else "")
   # A line with a backspace; Ctrl-Z at the start of a line is the end of
   # the file, after other characters the end of the line.
   Pending(w, "a", 0, 0, "b", 0, 0, "\b", 0, 0, -1, 0, 0, "c", 0, 0, "\r", 0, 0)
   write(image(read(w)))
   Pending(w, "\^z", 0, 0)
   write(image(read(w)) | "read fails at the end")
   Pending(w, "a", 0, 0, "b", 0, 0, "\^z", 0, 0)
   write(image(read(w)))
   Pending(w, "x", 0, 0, "\n", 0, 0, "y", 0, 0)
   write(image(reads(w, 3)))
   # A line longer than one buffer.
   every 1 to 700 do Pending(w, "z", 0, 0)
   Pending(w, "\n", 0, 0)
   write(*read(w))
   # Rows and columns of the fixed font: 7 x 14 cells with ascent 11.
   &row := 3; write("row 3: y ", &y)
   &y := 44; write("y 44: row ", &row)
   &col := 4; write("col 4: x ", &x)
   &x := 17; write("x 17: col ", &col)
   WAttrib(w, "leading=0")
   &row := 3; write("leading 0, row 3: y ", &y)
   &y := 20; write("leading 0, y 20: row ", &row)
   WAttrib(w, "leading=16")
   # A queue whose length is not a whole number of events.
   Pending(w, 1, 2)
   &error := 1
   Event(w)
   write("incomplete: ", &errornumber)
   while get(Pending(w))
   # Waiting: 0 does not wait, 200 waits about that long, taking no CPU.
   t := &time
   g0 := gettimeofday()
   write(image(Event(w, 0)) | "no event at once")
   g1 := gettimeofday()
   write(image(Event(w, 200)) | "no event in 200 ms")
   g2 := gettimeofday()
   write("at once: ", ms(g0, g1) < 100, ", waited: ", ms(g1, g2) >= 190, ", cpu: ", &time - t < 100)
   # select answers the windows with events, and waits on the others.
   g0 := gettimeofday()
   write("select, nothing queued: ", *select(w, 100), ", waited: ", ms(g0, gettimeofday()) >= 90)
   Pending(w, "s", 0, 0)
   write("select, one queued: ", image(select(w, 100)[1]))
   Event(w)
   # Active alternates between two windows that both have events.
   w2 := open("other", "g", "canvas=hidden") | stop("open failed")
   Pending(w, "x", 0, 0, "y", 0, 0)
   Pending(w2, "z", 0, 0, "u", 0, 0)
   every 1 to 4 do {
      a := Active()
      writes(WAttrib(a, "label"), ":", Event(a), " ")
   }
   write()
   # A thread queues while the main thread takes: every event arrives
   # whole and in order.
   t := spawn(create every i := 1 to 2000 do Pending(w2, i, i, 0))
   n := 0
   while n < 2000 do {
      e := Event(w2, 5000) | stop("lost events after ", n)
      n +:= 1
      if e ~= n | &x ~= n then stop("event ", n, " arrived as ", e, " at ", &x)
   }
   wait(t)
   write("2000 events in order")
   # A read waiting for its line lets the other threads run and collect.
   t := spawn(create {
      every 1 to 20 do { every 1 to 100 do [1, 2, 3]; collect() }
      Pending(w2, "o", 0, 0, "k", 0, 0, "\r", 0, 0)
   })
   write("read while a thread collects: ", image(read(w2)))
   wait(t)
   # Events queued before a window closed can still be read; then 142.
   Pending(w2, "last", 0, 0)
   c := Clone(w2)
   close(w2)
   write("after close: ", Event(c))
   &error := 1
   Event(c)
   write("then: ", &errornumber)
end

procedure ms(a, b)
   return (b.sec - a.sec) * 1000 + (b.usec - a.usec) / 1000
end
