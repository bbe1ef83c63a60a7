# The program ends when main returns, whatever its threads are doing: those
# that compute are stopped at their next safe point, those that wait are
# not waited for.

procedure spin()
   local L
   repeat L := [1, 2, 3]
end

procedure main()
   m := mutex()
   lock(m)
   every 1 to 4 do spawn(create spin())
   spawn(create <<@ &null)
   spawn(create lock(m))
   c := condvar()
   spawn(create (lock(c) & wait(c)))
   write("main ends with seven threads about")
end
