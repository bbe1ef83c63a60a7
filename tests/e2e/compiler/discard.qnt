# Procedures whose callers all discard the result, so that every call
# passes the same place for it; each ends after a generator's loop that
# exhausts, and its return stores in that place.

procedure same(a, b)
   local i
   if *a ~= *b then fail
   every i := 1 to *a do if a[i] ~=== b[i] then fail
   return
end

procedure count(L)
   local i, n
   n := 0
   every i := !L do n +:= i
   write("sum ", n)
   return
end

procedure main()
   local L
   L := [1, 2, 3]
   same(L, [1, 2, 3])
   same(L, [1, 2])
   same(L, [1, 2, 4])
   same([], [])
   count(L)
   count([])
   every same(L, L)
   write(if same(L, copy(L)) then "same" else "differ")
   write(if same(L, [3, 2, 1]) then "same" else "differ")
end
