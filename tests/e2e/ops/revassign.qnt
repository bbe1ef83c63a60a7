# Exchange and reversible assignment: undoing on backtracking, the order of
# the steps when both operands are substrings of one string, variable forms
# other than plain cells, and the errors.
global g

procedure main()
   x := 1 ; (x <- 2) & &fail ; write("x <- 2 undone: ", x)
   x := 1 ; (x <- 2) ; write("x <- 2 kept: ", x)
   x := 1 ; y := 2 ; every (x <-> y) do write("during <->: ", x, y)
   write("after <->: ", x, y)
   x := 1 ; y := 2 ; x :=: y ; write(":=: ", x, y)

   # Each pair of substrings of s, in both orders; the result must not
   # depend on which operand lies first.
   every c := ["1:3", "4:7"] | ["4:7", "1:3"] | ["2:3", "2:4"] | ["1:2", "3:7"] do {
      s := "abcdef"
      i1 := integer(c[1] ? tab(upto(':'))) ; j1 := integer(c[1] ? (tab(upto(':')) & move(1) & tab(0)))
      i2 := integer(c[2] ? tab(upto(':'))) ; j2 := integer(c[2] ? (tab(upto(':')) & move(1) & tab(0)))
      s[i1:j1] :=: s[i2:j2]
      r := s
      s := "abcdef"
      every s[i1:j1] <-> s[i2:j2] do t := s
      write("s[", c[1], "] :=: s[", c[2], "]: ", r, "  <->: ", t, " then ", s)
   }

   # Other variable forms: list elements, table elements, globals, &pos.
   L := [1, 2] ; T := table() ; T["k"] := "v" ; g := "G"
   every (L[1] <-> T["k"]) do write("list/table during: ", L[1], " ", T["k"])
   write("list/table after: ", L[1], " ", T["k"])
   (g <- "H") & write("global during: ", g) & &fail
   write("global after: ", g)
   "abcdef" ? {
      (&pos <- 3) & write("&pos during: ", &pos) & &fail
      write("&pos after: ", &pos)
      (&pos <- 20) | write("&pos <- 20 fails, &pos=", &pos)
   }
   # Undoing an assignment to a new table element assigns the default back.
   T := table(0) ; (T["n"] <- 5) & &fail ; write("T[n] undone: ", T["n"])

   &error := -1
   (3 <- 1) | write("3 <- 1: ", &errornumber)
   (x :=: 3) | write("x :=: 3: ", &errornumber, " ", image(&errorvalue))
   (3 <-> x) | write("3 <-> x: ", &errornumber, " ", image(&errorvalue))
   &error := 0
   x :=: 4
end
