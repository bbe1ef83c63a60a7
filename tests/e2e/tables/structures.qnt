# insert, delete, member and key on lists, records and csets: positions
# counted from either end, field names, and the characters of a cset.
record point(x, y, name)
record pair(a, b)

procedure show(label, L)
   writes(label, ":")
   every writes(" ", image(!L))
   write()
end

procedure main()
   local L, R, i, K

   # insert(L, i, x) puts x before position i; 0 and *L+1 append, -1
   # inserts before the last element, *L+2 fails.
   every i := 1 | 0 | 4 | -1 | 2 do {
      L := [1, 2, 3]
      insert(L, i, "x")
      show("insert([1,2,3], " || i || ", x)", L)
   }
   L := [1, 2, 3]
   write("insert at *L+2: ", (insert(L, 5, "x"), "succeeds") | "fails", ", list ", *L)
   L := [1, 2, 3]
   insert(L, 1, "a", 0, "z", 2)
   show("pairs insert(L, 1, a, 0, z, 2)", L)
   L := [1, 2, 3]
   write("large position: ", (insert(L, 2 ^ 70, "x"), "succeeds") | "fails")

   # delete(L, i): -1 is the last, 0 nothing; positions are taken one
   # after the other, so delete(L, 1, 1) removes two.
   every i := 1 | -1 | 0 | 3 | 4 | -3 do {
      L := [1, 2, 3]
      delete(L, i)
      show("delete([1,2,3], " || i || ")", L)
   }
   L := [1, 2, 3, 4]
   delete(L, 1, 1)
   show("delete([1,2,3,4], 1, 1)", L)

   # member(L, i): valid positions, either end; 0 and a text that is no
   # integer fail without an error.
   L := [10, 20, 30]
   every i := 1 | 3 | -1 | -3 | 0 | 4 | -4 | "2" | "two" do
      write("member(L, ", image(i), "): ", image(member(L, i)) | "fails")
   write("member(L, 1, 2): ", member(L, 1, 2))
   write("member([], -1): ", image(member([], -1)) | "fails")

   # key(L) produces 1 .. *L, and sees elements put meanwhile.
   L := ["a", "b"]
   K := []
   every i := key(L) do {
      put(K, i)
      if i = 1 then put(L, "c")
   }
   show("key(L) while putting", K)

   # Records: member tests field names; key gives them in order.
   R := point(1, 2, "p")
   write("member(R, \"name\"): ", type(member(R, "name")))
   write("member(R, \"x\", \"y\"): ", type(member(R, "x", "y")))
   write("member(R, \"z\"): ", (member(R, "z"), "succeeds") | "fails")
   write("member(R) alone: ", (member(R), "succeeds") | "fails")
   K := []
   every put(K, key(R))
   show("key(R)", K)
   K := []
   every put(K, key(pair(1, 2)))
   show("key(pair)", K)
   &error := 1
   member(R, []) | write("member(R, []): error ", &errornumber, " ", image(&errorvalue))
   &error := 0

   # Csets: every character of the string must be a member; a value that
   # is no string fails quietly.
   write("member('abc', \"cab\"): ", image(member('abc', "cab")))
   write("member('abc', \"abd\"): ", image(member('abc', "abd")) | "fails")
   write("member('abc', \"\", 'ba'): ", image(member('abc', "", 'ba')))
   write("member('abc', []): ", image(member('abc', [])) | "fails")
   &error := 1
   key('abc') | write("key('abc'): error ", &errornumber)
   &error := 1
   insert(L, "x", 1) | write("insert(L, \"x\", 1): error ", &errornumber, " ", image(&errorvalue))
   &error := 1
   delete(L, []) | write("delete(L, []): error ", &errornumber)
   &error := 0
end
