# Generating the keys, entries or members of a table or set while the loop
# body inserts and deletes: every element that was there at the start and
# is not deleted before its turn is produced exactly once, even when the
# insertions double the table several times.

procedure check(label, T, seen, start)
   local k, missing, twice
   missing := twice := 0
   every k := !start do
      if /seen[k] then missing +:= 1
   every k := key(seen) do
      if seen[k] > 1 then twice +:= 1
   write(label, ": ", *start, " at the start, ", missing, " missed, ", twice,
         " produced twice, now ", *T)
end

procedure main()
   local T, S, seen, start, k, n, i, x, sum

   # key(T) while each step inserts new keys: 50 keys grow to thousands.
   T := table(0)
   every T[1 to 50] := 1
   start := []
   every put(start, key(T))
   seen := table()
   n := 1000
   every k := key(T) do {
      seen[k] := (\seen[k] + 1) | 1
      if k <= 50 then every 1 to 60 do T[n +:= 1] := 1
   }
   check("key(T) growing", T, seen, start)

   # !T while deleting the entry just produced and inserting others.
   T := table()
   every i := 1 to 300 do T[i] := i
   start := []
   every put(start, key(T))
   seen := table()
   every x := !T do {
      seen[x] := (\seen[x] + 1) | 1
      if x > 0 then {
         delete(T, x)
         T[-x] := -x
      }
   }
   check("!T deleting each", T, seen, start)
   sum := 0
   every k := key(T) do if k > 0 then sum +:= 1
   write("  positive keys left: ", sum)

   # Assigning through !T changes every existing value.
   T := table()
   every T["a" | "b" | "c" | "d"] := 1
   every !T := 0
   sum := 0
   every sum +:= !T
   write("every !T := 0: sum ", sum, ", size ", *T)
   every !T +:= 5
   sum := 0
   every sum +:= !T
   write("every !T +:= 5: sum ", sum)

   # !S while inserting new members.
   S := set()
   every insert(S, 1 to 200)
   start := []
   every put(start, !S)
   seen := table()
   n := 100000
   every x := !S do {
      seen[x] := (\seen[x] + 1) | 1
      if x <= 200 then every 1 to 25 do insert(S, n +:= 1)
   }
   check("!S growing", S, seen, start)

   # Members deleted before their turn are never produced, wherever they
   # stand, in the chain of the current member or in a later slot.
   S := set()
   every insert(S, 1 to 100)
   n := 0
   every x := !S do {
      n +:= 1
      if n = 1 then every delete(S, x ~= (1 to 100))
   }
   write("deleting all others when the first comes: ", n, " produced, ", *S, " left")
end
