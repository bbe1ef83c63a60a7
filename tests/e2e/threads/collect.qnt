# A collection never waits for a thread that is blocked: on a message that
# has not come, on a mutex another thread holds, on a condition variable, on
# a full queue.  Threads that ask for collections at the same time collect
# one after the other, and all of them go on afterwards.

procedure take_m(m)
   "ready" @>> &null
   lock(m)
   unlock(m)
   return "got the mutex"
end

procedure await(c)
   lock(c)
   "ready" @>> &null
   wait(c)
   unlock(c)
   return "was signalled"
end

procedure fill(Q)
   "ready" @>> &null
   2 @>> Q
   return "found room"
end

procedure churn(n)
   local i, L
   every i := 1 to n do {
      L := [i, string(i), table()]
      collect()
   }
   return n
end

procedure main()
   m := mutex()
   c := condvar()
   Q := condvar([])
   1 <@ Q
   1 @> Q
   lock(m)
   a := spawn(create (<<@ &null || " arrived"))
   b := spawn(create take_m(m))
   d := spawn(create await(c))
   e := spawn(create fill(Q))
   every <<@ (b | d | e)
   n := &collections
   every 1 to 5 do collect()
   write("collections while four threads wait: ", &collections - n)
   unlock(m)
   write("b ", <<@ b)
   lock(c)
   signal(c)
   unlock(c)
   write("d ", <<@ d)
   write("taken from the full queue: ", <<@ Q)
   write("e ", <<@ e)
   "a message" @>> a
   write("a ", <<@ a)

   n := &collections
   T := []
   every 1 to 3 do put(T, spawn(create churn(200)))
   every 1 to 200 do collect()
   every <<@ !T
   write("600 collections in three threads and 200 in main: ", (&collections - n >= 800, "all") | "some lost")
end
