# array: the element kind chosen from the value, the count, conversion of a
# list, and that the packed lists behave as lists everywhere.
procedure show(label, L)
   writes(label, ": ", *L, " [")
   every writes(" ", image(!L))
   write(" ]")
end

procedure main()
   show("array(3, 0)", array(3, 0))
   show("array(3, 0.5)", array(3, 0.5))
   show("array(2, \"7\")", array(2, "7"))
   show("array(2, \"7.5\")", array(2, "7.5"))
   show("array(2, 2^70)", array(2, 2 ^ 70))
   show("array(5)", array(5))
   show("array(\"2\", 1)", array("2", 1))
   show("array(0, 1)", array(0, 1))
   show("array(2, [1, 2, 3])", array(2, [1, 2, 3]))
   show("array(2, [])", array(2, []))

   # Used as lists: subscripts, assignment of either kind, the deque
   # operations, sort and concatenation.
   A := array(3, 1)
   A[2] := 5 ; A[3] := 2.5
   show("assigned", A)
   B := array(2, 0)
   put(B, 1) ; push(B, "x")
   show("put and push", B)
   C := array(4, 1.5)
   C[-1] := 9.0
   write("pop: ", pop(C), " pull: ", pull(C), " size: ", *C, " type: ", type(C))
   show("sorted ||| ", sort(array(2, 3) ||| array(2, 1)))
   show("copy", copy(array(2, 4)))
   R := array(3, 0) ; every !R := 6 ; show("!R := 6", R)

   &error := -1
   every e := ["array(-1, 1)", -1, 1] | ["array(\"a\", 1)", "a", 1] | ["array(2, \"a\")", 2, "a"] |
            ["array(2, [1, \"b\"])", 2, [1, "b"]] | ["array(2, &null)", 2, &null] do
      array(e[2], e[3]) | write(e[1], ": ", &errornumber, " ", image(&errorvalue))
   array() | write("array(): ", &errornumber)
   &error := 0
   array(2, 3, 4)
end
