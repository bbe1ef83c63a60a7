# Threads: spawn and wait, threads running beside one another, what a
# thread starts with, results through the outbox, and the ways a thread
# ends.

global m, c, turn

# Two threads take turns through one condition variable: neither can go on
# unless the other runs at the same time.
procedure pingpong(me, n)
   local i
   every i := 1 to n do {
      lock(c)
      while turn ~= me do wait(c)
      put(log, me || i)
      turn := 3 - me
      signal(c, 0)
      unlock(c)
   }
   return me
end

global log

procedure sum_to(n)
   local s
   s := 0
   every s +:= 1 to n
   return s
end

procedure fresh()
   return image(&subject) || " " || &pos || " " || &level
end

procedure main()
   write("-- threads beside one another")
   log := []
   turn := 1
   c := condvar()
   a := spawn(create pingpong(1, 4))
   b := spawn(create pingpong(2, 4))
   write("results ", <<@ a, " ", <<@ b)
   every writes(!log, " ")
   write()

   write("-- several at once, each result through its outbox")
   L := []
   every n := 1000 to 8000 by 1000 do put(L, spawn(create sum_to(n)))
   every t := !L do writes(<<@ t, " ")
   write()
   n := 0
   every wait(!L) do n +:= 1
   write("waited for ", n)
   write("a second wait fails: ", image(wait(L[1])) | "failed")
   write("wait on a plain co-expression fails: ", image(wait(create 1)) | "failed")

   write("-- what a thread starts with")
   &subject := "main's"
   &pos := 3
   write("in a thread: ", <<@ spawn(create fresh()))
   write("main keeps ", image(&subject), " ", &pos)

   write("-- spawn of a thread, of a procedure, of a refreshed co-expression")
   t := spawn(create sum_to(10))
   write("spawn(t) is t: ", (spawn(t) === t, "yes") | "no")
   write("<<@ t: ", <<@ t)
   write("spawn(main): ", image(spawn(main)))
   g := create (1 to 3) | (10 * (4 to 6))
   write("@g before: ", @g, " ", @g)
   h := spawn(^g)
   write("^g in a thread: ", <<@ h, ", then it has ended: ", image(<<@ h) | "failed")
   write("*t after its result: ", *t)

   write("-- signal posts the semaphore of a thread that runs")
   t := spawn(create <<@ &null)
   write("signal(t) while it runs: ", (signal(t) === t, "t") | "failed")
   "bye" @>> t
   write("it received ", <<@ t)
   wait(t)
   write("signal(t) once it has ended: ", image(signal(t)) | "failed")

   write("-- threads that end with nothing")
   t := spawn(create &fail)
   write("<<@ of a thread that failed: ", image(<<@ t) | "failed")
   wait(t)
   t := spawn(create stop_early())
   write("<<@ of one that returned: ", <<@ t)
end

procedure stop_early()
   return "early"
   write("never")
end
