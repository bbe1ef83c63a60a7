# Subscripts and element generation of records, tables and sets: fields
# by number and by name, table elements that exist only once assigned,
# substrings of table elements, and the list of a set's members.
record pair(a, b)

procedure report(what)
   if &error = 0 then
      write(what, ": error ", &errornumber, " ", &errortext, " [", image(&errorvalue), "]")
   else
      write(what, ": no error")
end

procedure main()
   r := pair(1, 2)
   writes("r[i]:")
   every i := -3 | -2 | -1 | 0 | 1 | 2 | 3 | "2" | "a" | "b" | "c" | "" | 2^70 do
      writes(" ", image(i), "=", image(r[i]) | "fails")
   write()
   r["a"] := "A"
   r[-1] := "B"
   write("r[\"a\"] := \"A\", r[-1] := \"B\": ", r.a, " ", r.b)
   writes("!r:")
   every writes(" ", !r)
   write()
   every !r := 0
   write("every !r := 0: ", r.a, " ", r.b)
   r.a := "xyz"
   r[1][2] := "-"
   write("r[1][2] := \"-\": ", r.a)
   &error := 1; r[[]]; report("r[[]]")

   t := table("d")
   write("t[\"k\"] of an empty table: ", t["k"], ", size still ", *t)
   t["k"] := 1
   t["k"] := 2
   write("t[\"k\"] assigned twice: ", t["k"], ", size ", *t)
   t["s"] := "abc"
   t["s"][2] := "X"
   t["s"][-1:0] := "Z!"
   write("t[\"s\"][2] := \"X\", t[\"s\"][-1:0] := \"Z!\": ", t["s"])
   every !t := 0
   write("every !t := 0: ", t["k"], " ", t["s"], ", size ", *t)
   L := [t]
   L[1]["new"] := 7
   write("L[1][\"new\"] := 7: ", t["new"], ", size ", *t)

   S := set(3, 1, 2)
   M := list(S)
   write("list(set(3,1,2)): ", *M, " members, sorted ", image(sort(M)[1]), image(sort(M)[2]), image(sort(M)[3]))
   n := 0
   every n +:= !S
   write("sum of !S: ", n)
end
