# Eight threads that allocate heavily (strings, lists, tables) in small
# heaps of their own, take their work from the main thread as messages and
# send their results back, and count their jobs in a table they share
# under a mutex.  The collector runs many times, in every thread, while the
# others are stopped; every total must come out right.

global done, done_lock

# What worker id computes for a job of size n, done the cheap way.
procedure expected(id, n)
   local k, i
   k := 0
   every i := 1 to n do k +:= *string(i * id) + 1 + i % 17
   return k + n
end

procedure worker(id)
   local total, n, i, s, L, T, k
   total := 0
   while (n := <<@ &null) ~=== "stop" do {
      L := []
      T := table(0)
      every i := 1 to n do {
         s := string(i * id) || "-" || repl("x", i % 17)
         put(L, s)
         T[s] +:= 1
      }
      k := 0
      every k +:= *!L
      total +:= k + *T
      lock(done_lock)
      done[id] +:= 1
      unlock(done_lock)
      (k + *T) @>> &null
   }
   return total
end

procedure repl(s, n)
   local r
   r := ""
   every 1 to n do r ||:= s
   return r
end

procedure main(args)
   rounds := integer(args[1]) | 40
   done := table(0)
   done_lock := mutex()
   W := []
   every id := 1 to 8 do put(W, spawn(create worker(id), 20000, 20000))
   want := list(8, 0)
   got := list(8, 0)
   every r := 1 to rounds do {
      every id := 1 to 8 do (100 + 7 * r + id) @>> W[id]
      every id := 1 to 8 do {
         got[id] +:= <<@ W[id]
         want[id] +:= expected(id, 100 + 7 * r + id)
      }
   }
   every id := 1 to 8 do "stop" @>> W[id]
   finals := []
   every id := 1 to 8 do put(finals, <<@ W[id])
   every wait(!W)
   ok := "yes"
   every id := 1 to 8 do
      if got[id] ~= want[id] | finals[id] ~= want[id] | done[id] ~= rounds then
         ok := "no: worker " || id || " " || got[id] || " " || finals[id] || " " || want[id] || " " || done[id]
   write("every result and total as expected: ", ok)
   write("jobs counted in the shared table: ", (*done = 8 & done[1] = rounds, "all") | "some missing")
   write("collections: ", (&collections > 50, "many") | &collections)
end
