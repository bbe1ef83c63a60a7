# structure(C): every record, list, set and table of C's program, each
# once, also when collections move the blocks while it is suspended; only
# structures, never the run time's own lists; the errors.
record point(x, y)
global G

procedure main()
   L := [1, 2] ; T := table(0) ; S := set(3) ; R := point(1, 2) ; G := [[]]
   mine := [L, T, S, R, G, G[1]]
   seen := table(0)
   n := 0
   every x := structure(&main) do {
      n +:= 1
      # Collections while suspended move every block; garbage between
      # them makes the moves real.
      every 1 to 20 do [1, 2, 3]
      collect()
      type(x) == ("list" | "table" | "set" | "point") | write("not a structure: ", image(x))
      every i := 1 to *mine do
         if x === mine[i] then seen[i] +:= 1
   }
   writes("each of mine seen once:")
   every i := 1 to *mine do writes(" ", seen[i])
   write()
   # mine and seen themselves, and what was made before the walk began.
   write("at least all of them: ", if n >= *mine + 2 then "yes" else "no")

   C := create 1
   every x := structure(C) do if x === R then write("C's program holds ", image(R))
   write("the first structure, then stop: ", type(structure(&main)))

   &error := -1
   structure(&null) | write("structure(&null): ", &errornumber, " ", image(&errorvalue))
   structure(3) | write("structure(3): ", &errornumber, " ", image(&errorvalue))
end
