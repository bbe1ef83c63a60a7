# Lists as deques: put, push, get, pop and pull at both ends, across many
# element blocks in both directions, on lists that start out packed, and
# the errors of each.

procedure img(L)
   local s, sep, x
   s := "["
   sep := ""
   every x := !L do {
      s := s || sep || (if /x then "&null" else x)
      sep := ","
   }
   return s || "]"
end

# "int" or "real" for a list backed by a packed array, "ordinary" otherwise:
# a packed list stores the integer 7 (or the real 7.0) when given the
# string "7", an ordinary list stores the string.  A section of a packed
# list is packed, so the probe leaves L alone.
procedure packing(L)
   local C
   C := L[1:0]
   C[1] := "7"
   return if C[1] === 7 then "int" else if C[1] === 7.0 then "real" else "ordinary"
end

procedure report(what)
   if &error = 0 then
      write(what, ": error ", &errornumber, " ", &errortext, " [", string(&errorvalue) | "-", "]")
   else
      write(what, ": no error")
end

procedure main()
   write("-- adding and removing")
   L := []
   write("put(L)            ", img(put(L)), " size ", *L)
   write("push(L)           ", img(push(L)), " size ", *L)
   write("push([],1,2,3)    ", img(push([], 1, 2, 3)))
   write("put([],1,2,3)     ", img(put([], 1, 2, 3)))
   write("put result is L   ", if put(L, 1) === L then "yes" else "no")
   L := [1, 2]
   write("get(L,0)          ", get(L, 0) | "fails", " ", img(L))
   write("pull(L,-1)        ", pull(L, -1) | "fails", " ", img(L))
   write("pop(L,-5)         ", pop(L, -5) | "fails", " ", img(L))
   write("get(L,3)          ", get(L, 3) | "fails", " ", img(L))
   L := [1, 2, 3, 4, 5, 6, 7]
   write("get(L,2)          ", get(L, 2), " ", img(L))
   write("pop(L,2)          ", pop(L, 2), " ", img(L))
   write("pull(L)           ", pull(L), " ", img(L))
   write("pull(L,2)         ", pull(L, 2), " ", img(L))
   write("get(L,\"1\")        ", get(L, "1"), " ", img(L))
   write("get(L)            ", get(L) | "fails", " ", img(L))
   write("pull(L,3)         ", pull(put(L, "a", "b"), 3) | "fails", " ", img(L))

   write("-- list(i, x)")
   write("list()            ", img(list()), " ", packing(put(list(), 1)))
   write("list(0)           ", img(list(0)))
   write("list(3)           ", img(list(3)))
   write("list(3,\"ab\")      ", img(list(3, "ab")), " ", packing(list(3, "ab")))
   write("list(3,7)         ", img(list(3, 7)), " ", packing(list(3, 7)))
   write("list(3,2.5)       ", img(list(3, 2.5)), " ", packing(list(3, 2.5)))
   write("list(2,2^70)      ", img(list(2, 2^70)), " ", packing(list(2, 2^70)))
   write("list(\"2\",5)       ", img(list("2", 5)))
   write("list(2.9,1)       ", img(list(2.9, 1)))
   L := [1, 2, 3]
   write("list([1,2,3])     ", img(list(L)), " ", packing(list(L)), " new: ", if list(L) === L then "no" else "yes")
   write("list([1.0,2.5])   ", packing(list([1.0, 2.5])))
   every L := [1, 2.5] | ["a"] | [2^70, 1] | [1, 2^70] | [] do
      write("list(", img(L), ") is the same list: ", if list(L) === L then "yes" else "no")

   write("-- packed lists become ordinary when they change")
   L := list(3, 7)
   write("put(list(3,7),8)  ", img(put(L, 8)), " ", packing(L))
   L := list(2, 1.5)
   write("push(list(2,1.5)) ", img(push(L, "a")), " ", packing(L))
   L := list(3, 4)
   write("get(list(3,4))    ", get(L), " ", img(L), " ", packing(L))
   L := list(3, 4)
   write("pull(list(3,4),2) ", pull(L, 2), " ", img(L), " ", packing(L))

   write("-- growing across blocks at both ends")
   L := []
   every i := 1 to 1000 do {
      put(L, i)
      push(L, -i)
   }
   write("size ", *L, " first ", L[1], " last ", L[-1], " middle ", L[1000], " ", L[1001])
   n := bad := 0
   every x := !L do {
      n := n + 1
      if x ~= (if n <= 1000 then n - 1001 else n - 1000) then bad := bad + 1
   }
   write("in order: ", n, " elements, ", bad, " out of place")
   # The interpreter's own subscript and the subscript routine (taken for
   # an index that is not an integer) must agree everywhere.
   every i := -2001 to 2001 do
      if not (L[i] === L[string(i)]) & (L[i] | L[string(i)]) then write("paths differ at ", i)
   n := bad := 0
   while x := get(L) do {
      n := n + 1
      if x ~= n - 1001 then bad := bad + 1
      if pull(L) ~= 1001 - n then bad := bad + 1
   }
   write("drained ", 2 * n, " with ", bad, " out of place, size now ", *L)
   write("get and pull of the empty list: ", get(L) | "fails", " ", pull(L) | "fails")
   write("refilled          ", img(put(push(L, 0), 1)))

   write("-- rotating inside one block")
   L := [1, 2, 3, 4, 5]
   every 1 to 12 do push(L, pull(L))
   write("12 rotations right ", img(L))
   every 1 to 12 do put(L, get(L))
   write("12 rotations left  ", img(L))

   write("-- errors")
   &error := 1; put(3); report("put(3)")
   &error := 1; push("x", 1); report("push(\"x\",1)")
   &error := 1; get(3); report("get(3)")
   &error := 1; pull(&null); report("pull(&null)")
   &error := 1; pop(&output); report("pop(&output)")
   &error := 1; get([1], "x"); report("get([1],\"x\")")
   &error := 1; get(3, "x"); report("get(3,\"x\")")
   &error := 1; pull([1], [2]); report("pull([1],[2])")
   &error := 1; get([1], 2^70); report("get([1],2^70)")
   &error := 1; list(-1); report("list(-1)")
   &error := 1; list("x"); report("list(\"x\")")
   &error := 1; list(576460752303423424); report("list(576460752303423424)")
   &error := 1; list(576460752303423423, "x"); report("list(576460752303423423,\"x\")")
   &error := 1; get([1], 0); report("get([1],0)")
end
