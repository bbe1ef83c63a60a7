# eventmask, EvGet, EvSend and istate: what they answer and the errors
# they raise.
procedure main()
   write("-- events sent by the monitored program")
   every flag := 1 | &null do {
      write("EvGet flag ", image(flag))
      &eventsource := load("sender.icx") | stop("cannot load sender.icx")
      while code := EvGet('', , flag) do
         write("monitor got ", image(code), " with ", image(&eventvalue))
      }

   write("-- a program that stops reports its exit, then EvGet fails")
   &eventsource := load("stopper.icx") | stop("cannot load stopper.icx")
   while code := EvGet(char(88)) do
      write("monitor got ", ord(code), " with ", image(&eventvalue))
   write("EvGet failed")

   write("-- eventmask")
   C := load("sender.icx") | stop("cannot load sender.icx")
   write(image(eventmask(C)), " ", image(eventmask(C, "ba")), " ", image(eventmask(C)))
   write(image(eventmask(C, '')), " ", image(eventmask(C)))

   write("-- istate")
   D := create 1
   E := create 2
   write("fresh: ilevel ", istate(D, "ilevel"), ", count ", istate(D, "count"),
         ", first instruction inside the code: ", if istate(D, "ipc_offset") > 0 then "yes" else "no")
   write("same code base: ",
         if istate(D, "ipc") - istate(D, "ipc_offset") = istate(E, "ipc") - istate(E, "ipc_offset")
         then "yes" else "no")
   write(image(istate(D, "bogus")) | "unknown name fails", "; ",
         image(istate(&null, "sp")) | "&null fails")

   write("-- errors")
   &error := -1
   every e := ![create eventmask(1), create eventmask(C, []), create eventmask(C, , table()),
                create eventmask(C, 'a', 3), create istate(D, []), create istate(1, "sp"),
                create EvGet([]), create EvGet('a', 3), create EvSend(1, 2, 3),
                create (&eventsource := 5, EvGet())] do {
      @e
      write(&errornumber, " ", image(&errorvalue))
      }
end
