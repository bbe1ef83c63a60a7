# Random selection: the generator's exact steps from a fixed &random, a
# choice from every kind of value, selections that are variables, and the
# failures and errors, which must not advance &random.
record point(x, y, z)
record empty()

procedure main()
   &random := 0
   write("?10 from 0: ", ?10, " &random=", &random)
   &random := 0
   ?0 ; write("after ?0: ", &random)
   &random := 2147483647
   ?1 ; write("wraps below 2^31: ", &random)
   &random := -5
   r := ?0
   write("negative seed: ", if 0 <= &random <= 2147483647 & 0.0 <= r < 1.0 then "in range" else "out of range")

   # Same seed, same choices.
   &random := 12345
   a := [] ; every 1 to 8 do put(a, ?100)
   &random := 12345
   b := [] ; every 1 to 8 do put(b, ?100)
   same := 1 ; every i := 1 to 8 do if a[i] ~= b[i] then same := &null
   write("reproducible: ", if \same then "yes" else "no")

   # Each kind yields one of its own parts, and every part can come up.
   &random := 7
   s := "abc" ; seen := "" ; every 1 to 60 do seen ++:= ?s
   write("string: ", seen)
   seen := "" ; every 1 to 60 do seen ++:= ?'xyz'
   write("cset: ", seen)
   L := [10, 20, 30] ; seen := set() ; every 1 to 60 do insert(seen, ?L)
   writes("list:") ; every writes(" ", !sort(seen)) ; write()
   S := set(["p", "q"]) ; seen := set() ; every 1 to 60 do insert(seen, ?S)
   write("set: ", *seen)
   T := table() ; T["k1"] := 1 ; T["k2"] := 2
   seen := set() ; every 1 to 60 do insert(seen, ?T)
   write("table: ", *seen)
   R := point(1, 2, 3) ; seen := set() ; every 1 to 60 do insert(seen, ?R)
   write("record: ", *seen)
   big := 2 ^ 40 ; hi := 0
   every 1 to 200 do { v := ?big ; if not (1 <= v <= big) then write("big out of range: ", v) ; hi <:= v }
   write("large integer reaches upper half: ", if hi > 2 ^ 39 then "yes" else "no")
   write("?1: ", ?1, " ?\"7\" is a character: ", ?"7", " ?3.9 <= 3: ", (?3.9 <= 3) | "no")

   # Selections are variables where the value is held in one.
   s := "abc" ; ?s := "X" ; write("?s := X: ", s)
   s := "abcdef" ; ?s[3:5] := "-" ; write("?s[3:5] := -: ", s)
   L := [1, 1, 1] ; ?L := 9 ; write("?L := 9: ", L[1] + L[2] + L[3])
   R := point(0, 0, 0) ; ?R := 5 ; write("?R := 5: ", R.x + R.y + R.z)
   T := table(0) ; T["a"] := 1 ; ?T := 7 ; write("?T := 7: ", T["a"])
   A := [1, 2, 3] ; A[1] := 1 ; ?A := 4 ; write("packed ?A := 4: ", A[1] + A[2] + A[3])

   # Empty values fail and leave &random alone.
   &random := 99
   every e := "" | '' | [] | set() | table() | empty() do (?e & write("not failed"))
   write("empties fail, &random=", &random)

   &error := -1
   ?-1 | write("?-1: ", &errornumber, " &random=", &random)
   ?&null | write("?&null: ", &errornumber)
   ?main | write("?main: ", &errornumber)
   &error := 0
   ?"" ; ?-3
end
