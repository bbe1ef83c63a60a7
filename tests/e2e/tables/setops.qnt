# The operators ++, ** and -- on sets, on tables (by key) and on csets,
# and the complement ~ of a cset: new values each time, operands unchanged.

procedure show(label, x)
   local L
   writes(label, ":")
   case type(x) of {
      "table": every L := !sort(x) do writes(" ", image(L[1]), "=", image(L[2]))
      "set": every writes(" ", image(!sort(x)))
      default: writes(" ", image(x))
   }
   write()
end

procedure err(label)
   write(label, ": error ", &errornumber, " ", image(&errorvalue))
   &error := -1
end

procedure main()
   local A, B, C, T1, T2, T3, L, S

   A := set(1, 2, 3)
   B := set(2, 3, 4)
   show("A ++ B", A ++ B)
   show("A ** B", A ** B)
   show("A -- B", A -- B)
   show("B -- A", B -- A)
   show("A unchanged", A)
   show("B unchanged", B)
   show("set() ++ set(1)", set() ++ set(1))
   show("set(1) ++ set()", set(1) ++ set())
   show("set() ** A", set() ** A)
   show("A -- A", A -- A)
   write("results are new: ", if (A ++ set()) ~=== A then "yes" else "no")

   # Large operands: the results grow and shrink to fit.
   L := []
   every put(L, 1 to 3000)
   S := set(L)
   C := set()
   every insert(C, 2000 to 5000)
   write("*(S ++ C)=", *(S ++ C), " *(S ** C)=", *(S ** C), " *(S -- C)=", *(S -- C),
         " *(C -- S)=", *(C -- S))
   C := S -- set(L[1:2990])
   write("S -- most of S: ", *C, " ", image(sort(C)[1]))
   every insert(C, 1 to 100)
   write("and grown again: ", *C)

   # Tables combine by key: ++ keeps the left value for keys in both and the
   # left default; ** keeps the left entries whose keys the right holds;
   # -- keeps those it does not.  All three keep the left default.
   T1 := table("left")
   T1["a"] := 1
   T1["b"] := 2
   T2 := table("right")
   T2["b"] := 20
   T2["c"] := 30
   T3 := T1 ++ T2
   show("T1 ++ T2", T3)
   write("  default: ", T3["zz"])
   T3 := T1 ** T2
   show("T1 ** T2", T3)
   write("  default: ", T3["zz"])
   T3 := T1 -- T2
   show("T1 -- T2", T3)
   write("  default: ", T3["zz"])
   show("T2 -- T1", T2 -- T1)
   write("  default: ", (T2 -- T1)["zz"])
   show("T1 unchanged", T1)

   # Csets, and anything that converts to one.
   write("~'' is all 256 characters: ", *~'')
   write("~~'abc' = 'abc': ", image(~~'abc'))
   write("*~&ascii: ", *~&ascii)
   write("\"abc\" -- \"b\": ", image("abc" -- "b"))
   write("12 ++ 3: ", image(12 ++ 3))
   write("'abc' ** 'bcd': ", image('abc' ** 'bcd'))
   write("&lcase ** &ucase: ", image(&lcase ** &ucase))
   write("\"abc\" ++ 'x': ", image("abc" ++ 'x'))

   # Mixed operands are csets unless they cannot be.
   &error := -1
   T1 ++ A | err("table ++ set")
   A ** T1 | err("set ** table")
   A -- "abc" | err("set -- string")
   "abc" -- A | err("string -- set")
   [] ++ [] | err("list ++ list")
   ~[] | err("~ list")
   &error := 0
end
