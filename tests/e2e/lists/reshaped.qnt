# Assignment through a variable made before its list changed shape.  A
# variable into a packed list stands for a position: once the list has
# become ordinary and been pushed, popped or regrown, the assignment goes
# to that position of the list as it now is, and fails when the list no
# longer has it, never storing outside the list's blocks.

procedure img(L)
   local s, sep, x
   s := "["
   sep := ""
   every x := !L do {
      s := s || sep || x
      sep := ","
   }
   return s || "]"
end

# Empty the list, refill it across a new, smaller block, and empty it
# again: the block the packed elements went to when the list became
# ordinary is gone, and the only block left has 10 slots.
procedure regrow(L)
   get(L, *L)
   every put(L, 1 to 21)
   get(L, 20)
   get(L)
   return "x"
end

procedure refill(L, n)
   every push(L, 1 to n)
   return "y"
end

procedure main()
   L := list(20, 0)
   write("L[20] := regrow(L): ", (if L[20] := regrow(L) then "stored" else "fails"), ", size ", *L)
   L := list(20, 0)
   write("L[20] := (regrow(L), refill(L, 25)): ", (if L[20] := (regrow(L), refill(L, 25)) then "stored" else "fails"),
         ", size ", *L, ", L[20] = ", L[20])
   L := list(3, 0)
   write("L[1] := (pull(L), refill(L, 1)): ", (if L[1] := (pull(L), refill(L, 1)) then "stored" else "fails"), " ", img(L))
   L := list(3, 0)
   write("L[3] := (pull(L), \"z\"): ", (if L[3] := (pull(L), "z") then "stored" else "fails"), " ", img(L))
   L := list(3, 0)
   write("L[2] := (push(L, 5), 7): ", (if L[2] := (push(L, 5), 7) then "stored" else "fails"), " ", img(L))
   # Packed lists of reals, and values the array could have held.
   R := list(4, 1.5)
   write("R[4] := (get(R, 2), 2.5): ", (if R[4] := (get(R, 2), 2.5) then "stored" else "fails"), " ", img(R))
   R := list(4, 1.5)
   write("R[2] := (get(R), 2): ", (if R[2] := (get(R), 2) then "stored" else "fails"), " ", img(R))
   # A variable into an ordinary list designates its slot: it reaches the
   # slot even after the element left the list, where nothing sees it.
   L := [1, 2, 3]
   write("L[1] := (get(L), \"w\"): ", (if L[1] := (get(L), "w") then "stored" else "fails"), " ", img(L))
   # The value of an assignment that unpacks the list is the new element.
   L := list(3, 0)
   x := L[1] := "a"
   write("x := L[1] := \"a\": ", image(x), " ", img(L))
   R := list(2, 1.5)
   x := R[2] := "z"
   write("x := R[2] := \"z\": ", image(x), " ", img(R))
end
