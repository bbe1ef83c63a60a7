# A program that allocates a thousand times the data it keeps alive, in
# strings, lists and large integers, runs in the regions it started with:
# every round's garbage is reclaimed, and what stays alive survives every
# collection intact.  The .cmd starts it with small regions, so that it
# collects often and any growth would show.
procedure main()
   keep := []                  # the live data: the last 8 rounds
   every 1 to 8 do put(keep, &null)
   big := 2 ^ 80
   every i := 1 to 25000 do {
      s := "round " || i || ": " || repl("abc", 100)
      t := s[7:12]             # a substring that shares s's bytes
      n := big * i + i
      put(keep, [s, t, n, [i, -i]])
      get(keep)
   }
   writes("live data intact:")
   every r := !keep do {
      i := r[4][1]
      if r[1] == "round " || i || ": " || repl("abc", 100) & r[2] == r[1][7:12] &
         r[3] = 2 ^ 80 * i + i & r[4][2] = -i then writes(" ", i) else writes(" BAD")
   }
   write()
   allocated := &allocated \ 1
   size := 0
   every size +:= &regions
   collect()
   live := 0
   every live +:= &storage
   write("allocated more than a thousand times the live data: ",
         if allocated > 1000 * live then "yes" else "no: " || allocated || " for " || live)
   write("regions still their first size: ", if size <= 2 * 120000 then "yes" else "no: " || size)
   write("collected: ", if &collections > 50 then "yes" else "no")
end
