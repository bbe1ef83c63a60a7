# Element generation !x: characters of strings (as variables when the
# string is in a variable), integers 1 to n, list elements as variables,
# and the characters of other values; changes made while the generation
# runs, and its errors.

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

procedure gen(what, x)
   writes(what, ":")
   every writes(" ", !x)
   write()
end

procedure report(what)
   if &error = 0 then
      write(what, ": error ", &errornumber, " ", &errortext, " [", string(&errorvalue) | "-", "]")
   else
      write(what, ": no error")
end

procedure main()
   write("-- what !x produces")
   gen("!4", 4)
   gen("!0", 0)
   gen("!-3", -3)
   gen("!(2^70)", 2^70)
   gen("!\"abc\"", "abc")
   gen("!\"\"", "")
   gen("!'cab'", 'cab')
   gen("!3.5", 3.5)
   gen("![1,\"a\",2.5]", [1, "a", 2.5])
   gen("![]", [])
   gen("!list(3,7)", list(3, 7))
   gen("!list(2,0.5)", list(2, 0.5))
   s := "xyz"
   writes("!s:")
   every writes(" ", !s)
   write()
   writes("limited, resumed no further:")
   every writes(" ", (!"abcdef" \ 2) || !"xy")
   write()

   write("-- assigning through what !x produces")
   s := "ab"
   every !s := "x"
   write("every !s := \"x\": ", s)
   s := "abc"
   every !s := !"XY"
   write("every !s := !\"XY\": ", s)
   s := "abc"
   every (!s)[1] := "Q"
   write("every (!s)[1] := \"Q\": ", s)
   t := "abcdef"
   every !t[2:4] := "-"
   write("every !t[2:4] := \"-\": ", t)
   L := [1, 2, 3]
   every !L := 0
   write("every !L := 0: ", img(L))
   L := [1, 2, 3]
   every x := !L do x := x * 10
   write("every x := !L do x := x * 10 leaves L: ", img(L))
   M := [[1, 2], [3]]
   every !!M := "m"
   write("every !!M := \"m\": ", img(M[1]), img(M[2]))
   P := list(3, 1)
   every !P := 5
   write("every !P := 5 on a packed list: ", img(P))
   P := list(3, 1)
   every !P := "s"
   write("every !P := \"s\" on a packed list: ", img(P))

   write("-- changes while the generation runs")
   s := "ab"
   every c := !s do if *s < 6 then s := s || c
   write("lengthening s: ", s)
   s := "abcdef"
   writes("shortening s:")
   every c := !s do { writes(" ", c); s := s[1:-1] }
   write(" -> ", s)
   L := [1, 2, 3]
   writes("put at the back while generating:")
   every x := !L do { writes(" ", x); if x < 6 then put(L, x + 3) }
   write()
   L := []
   every put(L, 1 to 20)
   n := 0
   every x := !L do { n := n + 1; if x < 40 then put(L, x + 20) }
   write("across new blocks: ", n, " elements, size ", *L)
   L := [1, 2, 3, 4, 5, 6]
   writes("get at the front while generating:")
   every x := !L do { writes(" ", x); get(L) }
   write(" -> ", img(L))
   P := list(4, 2)
   writes("packed list changed while generating:")
   every x := !P do { writes(" ", x); push(P, x + 1) }
   write(" -> ", img(P))
   P := list(4, 2)
   every !P := (get(P), 9)
   write("every !P := (get(P), 9): ", img(P))

   write("-- errors")
   &error := 1; every !&null; report("!&null")
   &error := 1; every !write; report("!write")
   &error := 1; every !&output; report("!&output")
   s := "abc"
   &error := 1; every !s do s := 5; report("s becomes 5 during !s")
end
