# runerr and errorclear with &error converting the errors into failure, and
# copy: a new structure one level deep, everything else itself.
record point(x, y)

procedure keywords(label)
   writes(left(label, 24), "&errornumber ", &errornumber | "fails")
   writes(", &errortext \"", &errortext, "\"")
   write(", &errorvalue ", image(&errorvalue) | "fails")
end

procedure main()
   &error := -1
   runerr(500) | keywords("runerr(500)")
   runerr(500, &null) | keywords("runerr(500, &null)")
   runerr(1234, "v") | keywords("runerr(1234, \"v\")")
   runerr(0) | keywords("runerr(0)")
   runerr(-5) | keywords("runerr(-5)")
   runerr("x") | keywords("runerr(\"x\")")
   runerr() | keywords("runerr()")
   runerr("101", 1.5) | keywords("runerr(\"101\", 1.5)")
   write("errorclear: ", image(errorclear()))
   keywords("after errorclear")
   write("&error: ", &error)

   L := [1, [2], "s"]
   C := copy(L)
   write("copy of a list: ", image(C), " ", if C === L then "same" else "new",
         ", elements shared: ", if C[2] === L[2] then "yes" else "no")
   C[1] := 9
   write("the original is untouched: ", L[1], " ", C[1])
   P := list(4, 1.5)
   write("copy of a packed list: ", image(copy(P)), " ", copy(P)[4])
   r := point(1, L)
   s := copy(r)
   write("copy of a record: ", image(s), " ", if s === r then "same" else "new",
         ", fields equal: ", if s.x === r.x & s.y === r.y then "yes" else "no")
   every x := "s" | 7 | 2^70 | 1.5 | 'c' | &null | main | &output | &main do
      write("copy(", image(x), ") is ", if copy(x) === x then "itself" else "new")
end
