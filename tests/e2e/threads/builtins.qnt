# The mutex and condition-variable builtins: the numbers they hand out,
# what they accept before and after the program is concurrent, and their
# errors (converted to failure here, one left to end the program).

# &error is 1 before each case: an error converted to failure leaves it 0.
procedure try(label, e)
   local r
   &error := 1
   if r := @e then write(label, ": ", image(r))
   else if &error = 0 then write(label, ": error ", &errornumber)
   else write(label, ": failed")
end

# Holds m until told to let go, so that the main thread can find it busy.
procedure holder(m)
   lock(m)
   "locked" @>> &null
   <<@ &null
   unlock(m)
   return "released"
end

procedure main()
   write("-- before the first thread operation nothing is locked")
   try("lock(-2), a queue's condition", create lock(-2))
   try("unlock(-2) as well", create unlock(-2))
   try("lock(-1000000)", create lock(-1000000))

   write("-- numbers")
   m := mutex()
   write("mutex() above 44: ", (m > 44, "yes") | "no")
   every n := 43 | 0 | -1 | "x" | 3.5 | m + 1000 do
      try("lock(" || image(n) || ")", create lock(n))
   try("lock(m)", create lock(m))
   try("lock(m) again (recursive)", create lock(m))
   try("trylock(m) held here", create trylock(m))
   every 1 to 3 do unlock(m)
   try("unlock(m) not held", create unlock(m))
   try("lock of a list without a mutex", create lock([]))

   write("-- condition variables")
   c := condvar()
   write("condvar() is negative: ", (c < -1, "yes") | "no")
   try("lock(c)", create lock(c))
   try("unlock(c)", create unlock(c))
   try("lock(c - 1000000)", create lock(c - 1000000))
   c0 := condvar(0)
   write("condvar(0) has a mutex of its own: ", (lock(c0) & unlock(c0), "yes") | "no")
   cm := condvar(m)
   try("condvar(m) shares m: trylock(cm) while m is held", create (lock(m) & trylock(cm)))
   unlock(m); unlock(m)
   try("condvar(99999)", create condvar(99999))
   try("condvar(\"x\")", create condvar("x"))
   try("signal(c, 0)", create signal(c, 0))
   try("signal(c, -1)", create signal(c, -1))
   try("signal(c, 3)", create signal(c, 3))
   try("signal(5)", create signal(5))
   try("signal(c - 1000000)", create signal(c - 1000000))
   try("signal(c, \"x\")", create signal(c, "x"))
   try("signal of a plain co-expression", create signal(create 1))
   try("wait(c) without its mutex", create wait(c))
   try("wait(-1000000)", create wait(-1000000))
   try("wait(\"x\")", create wait("x"))

   write("-- structures")
   L1 := []; L2 := []; T := table(); S := set(); R := [1]
   try("mutex(L1)", create image(mutex(L1)))
   try("mutex(L1) again", create mutex(L1))
   try("mutex(T, L2): T and L2 share one", create image(mutex(T, L2)))
   try("mutex(S, m)", create image(mutex(S, m)))
   try("mutex(R, &output)", create image(mutex(R, &output)))
   try("mutex(&null, L1)", create mutex(&null, L1))
   try("mutex(3)", create mutex(3))
   try("mutex([], \"s\")", create mutex([], "s"))
   try("mutex([], 2.5)", create mutex([], 2.5))
   try("mutex([], 43)", create mutex([], 43))
   try("mutex([], 2 ^ 70)", create mutex([], 2 ^ 70))
   t := spawn(create holder(T))
   write("holder says ", <<@ t)
   try("trylock(L2) while T holds their mutex", create trylock(L2))
   try("trylock(S) (m is free)", create image(trylock(S)))
   unlock(S)
   "go" @>> t
   write("holder says ", <<@ t)
   try("trylock(L2) now", create image(trylock(L2)))
   unlock(L2)
   try("lock(&output)", create image(lock(&output)))
   try("unlock(&output)", create image(unlock(&output)))

   write("-- spawn")
   try("spawn(3)", create spawn(3))
   try("spawn(create 1, \"x\")", create spawn(create 1, "x"))
   try("spawn(&main)", create spawn(&main))
   g := create 1 to 3
   @g
   try("spawn of a co-expression that ran", create spawn(g))
   try("spawn(create 5, 100, 100)", create <<@ spawn(create 5, 100, 100))

   write("-- an error that is not converted")
   &error := 0
   unlock(m)
end
