# sort and sortf: the order of values across and within types, the four
# layouts of a sorted table, sorting by field, and stability.
record point(x, y, z)
record pair(a, b)
record zebra(n)

procedure show(label, L)
   writes(label, ":")
   every writes(" ", image(!L))
   write()
end

# Lists and records with their contents.
procedure img(x)
   local s
   if type(x) == ("list" | "pair" | "point") then {
      s := ""
      every s ||:= "," || image(!x)
      return (if type(x) == "list" then "" else type(x)) || "[" || s[2:0] || "]"
   }
   return image(x)
end

procedure err(label)
   write(label, ": error ", &errornumber, " ", image(&errorvalue))
   &error := -1
end

procedure main()
   local L, M, T, S, inf, nan, p, q, r, x

   L := [3, 1, 2]
   M := sort(L)
   show("sort([3,1,2])", M)
   show("  the list given", L)
   write("  a new list: ", if M ~=== L then "yes" else "no")
   show("sort([])", sort([]))
   show("sort(set())", sort(set()))
   show("sort(set(7))", sort(set(7)))
   show("sort(set(3,1,2,1))", sort(set(3, 1, 2, 1)))

   # Numbers by value across integers, large integers and reals; a NaN
   # before every other number, the infinities at the ends.
   inf := 1e400
   nan := inf - inf
   L := sort([2, 1.5, 2 ^ 70, -inf, 1, -(2 ^ 70), inf, nan, 0, -0.5, 2 ^ 63, 9.3e18])
   writes("numbers:")
   every x := !L do writes(" ", if x ~= x then "nan" else image(x))
   write()
   # Equal values keep the order they had: 2 and 2.0, two NaNs.
   show("sort([2.0, 2, 1])", sort([2.0, 2, 1]))
   show("sort([2, 2.0, 1])", sort([2, 2.0, 1]))
   L := sort([nan, 1, nan, inf, inf, -inf])
   writes("NaNs and infinities:")
   every x := !L do writes(" ", if x ~= x then "nan" else image(x))
   write()

   # Strings by bytes, csets as the strings of their members.
   show("strings", sort(["abc", "ab", "", "z", "\xe9", "B", "a"]))
   show("csets", sort(['b', 'ab', 'a', '', 'abc']))

   # Mixed types in the type order; structures of one type by creation.
   p := point(1, 2, 3)
   q := pair(1, 2)
   r := point(0, 0, 0)
   L := sort([r, "s", [], q, set(), p, &null, table(), 'c', 5, main, &output, [1], 2.5, zebra(1)])
   writes("types:")
   every x := !L do writes(" ", type(x))
   write()
   write("  points by creation: ", if L[-3] === p & L[-2] === r then "yes" else "no")
   write("  records by type name: ", type(L[-4]), " ", type(L[-1]))

   # Tables: [key, value] lists by key or value, or flat pairs.
   T := table()
   T["b"] := 1
   T["a"] := 2
   T["c"] := 1
   every x := 1 to 4 do {
      writes("sort(T, ", x, "):")
      every p := !sort(T, x) do
         if type(p) == "list" then writes(" [", image(p[1]), ",", image(p[2]), "]")
         else writes(" ", image(p))
      write()
   }
   show("sort(T) is sort(T, 1)", sort(T)[1])
   show("sort(table())", sort(table(), 3))

   # Records: sort(R) sorts the field values.
   show("sort(point(3, 1, 2))", sort(point(3, 1, 2)))

   # sortf: records that lack the field first, then by the field, ties by
   # the whole value (for records of one type, creation order).
   L := [point(1, 5, 9), pair(7, 8), point(2, 5, 1), point(3, 4, 2), pair(0, 1)]
   writes("sortf(L, 3):")
   every p := !sortf(L, 3) do writes(" ", type(p), "(", p[1], ")")
   write()
   writes("sortf(L, 2):")
   every p := !sortf(L, 2) do writes(" ", type(p), "(", p[1], ")")
   write()
   writes("sortf(L, -1):")
   every p := !sortf([[1, 9], [5], [2, 3, 4], [], [0, 1]], -1) do writes(" ", *p, ":", image(p[-1]) | "-")
   write()
   writes("sortf(S, 2):")
   every p := !sortf(set([[1, "b"], [2, "a"], [3]]), 2) do writes(" ", p[1])
   write()
   writes("sortf of mixed values:")
   every p := !sortf([pair(2, 1), "x", [3, 0], 1, pair(1, 2), [2, 9]], 2) do writes(" ", img(p))
   write()
   show("sortf(point(3, 1, 2))", sortf(point(3, 1, 2)))

   # Errors.
   &error := -1
   sort(3) | err("sort(3)")
   sort("abc") | err("sort of a string")
   sort(T, 0) | err("sort(T, 0)")
   sort(T, 5) | err("sort(T, 5)")
   sort(T, "x") | err("sort(T, \"x\")")
   sortf(T) | err("sortf(T)")
   sortf([], 0) | err("sortf(L, 0)")
   sortf([], "x") | err("sortf(L, \"x\")")
   &error := 0
end
