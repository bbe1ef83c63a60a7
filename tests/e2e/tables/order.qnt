# The order in which sets and tables produce their elements follows from
# the hash numbers: slot (hash AND mask) ascending, and within a slot the
# chain in ascending hash order.  Each case prints what the generators give
# and what the hash function predicts, computed here by hand.

# The slot of a small positive integer: (i * 13255) shifted right by 10.
procedure islot(i, slots)
   return ((i * 13255) / 1024) % slots
end

# Sorts the integers of L (in ascending order) by their slot, then by
# value, as the hash walk must produce them: hash numbers ascend with the
# values, and sortf breaks ties between the pairs by their creation order.
procedure predicted(L, slots)
   local P, i, t
   P := []
   every i := !L do put(P, [islot(i, slots), i])
   P := sortf(P, 1)
   t := []
   every put(t, (!P)[2])
   return t
end

record point(x, y)

# The structures of L (made in that order, so by ascending serial number)
# in the order of their slots, then serials, as a set of them must give.
procedure by_serial(L)
   local P, t, x
   P := []
   every x := !L do put(P, [islot(serial(x), 16), x])
   t := []
   every put(t, (!sortf(P, 1))[2])
   return t
end

procedure show(label, L)
   writes(label, ":")
   every writes(" ", image(!L))
   write()
end

procedure gen(x)
   local L
   L := []
   every put(L, !x)
   return L
end

procedure same(a, b)
   local i
   if *a ~= *b then fail
   every i := 1 to *a do if a[i] ~=== b[i] then fail
   return
end

procedure main()
   local S, T, L, i, K, k

   # Ten integers in one segment of 16 slots.
   S := set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
   show("!S", gen(S))
   show("predicted", predicted([1, 2, 3, 4, 5, 6, 7, 8, 9, 10], 16))

   # The 81st member doubles the slots to 32: the order follows the new mask.
   L := []
   every put(L, 1 to 100)
   S := set(L)
   write("100 members in 32 slots, ! as predicted: ",
         if same(gen(S), predicted(L, 32)) then "yes" else "no")
   S := set()
   every insert(S, 1 to 81)
   write("81 inserted one by one, in 32 slots: ",
         if same(gen(S), predicted(gen(81), 32)) then "yes" else "no")

   # One-character strings hash to minus their code: "a" (97) is slot 15,
   # "b" 14, "c" 13; "q" (113) is slot 15 too, and comes before "a" in that
   # chain, since as unsigned words -113 is below -97.
   T := table()
   every k := !"abcq" do T[k] := ord(k)
   K := []
   every put(K, key(T))
   show("key(T)", K)
   show("!T, the values in the same order", gen(T))

   # Reals hash by their value times 32749/29: 1.0 -> 1129 (slot 9),
   # 2.0 -> 2258 (slot 2), 0.5 -> 564 (slot 4).
   show("reals", gen(set(1.0, 2.0, 0.5)))
   # Csets: 'a' hashes to 602573 (slot 13), 'b' to 156563 (slot 3).
   show("csets", gen(set('a', 'b')))
   # A string of 30 characters hashes from its first and last ten and its
   # length: these two share a hash number and so keep insertion order.
   S := set()
   insert(S, "0123456789XXXXXXXXXXabcdefghij", "0123456789YYYYYYYYYYabcdefghij")
   show("long strings", gen(S))
   S := set()
   insert(S, "0123456789YYYYYYYYYYabcdefghij", "0123456789XXXXXXXXXXabcdefghij")
   show("inserted the other way", gen(S))

   # Structures hash by serial number as integers do: a set of lists and
   # records comes out in the order their serial numbers predict.
   L := []
   every 1 to 12 do put(L, [])
   every 1 to 6 do put(L, point(0, 0))
   S := set(L[1:13])
   writes("serials of !S:")
   every writes(" ", serial(!S))
   write()
   write("lists in serial order: ", if same(by_serial(L[1:13]), gen(S)) then "yes" else "no")
   S := set(L[13:0])
   write("records in serial order: ", if same(by_serial(L[13:0]), gen(S)) then "yes" else "no")

   # Sorting does not depend on the hash order; equal keys of different
   # types keep the order in which the table holds them.
   T := table()
   T[1] := "int"; T[1.0] := "real"; T[0] := "zero"
   L := sort(T, 1)
   writes("sort(T, 1):")
   every i := !L do writes(" ", image(i[1]), "=", i[2])
   write()
end
