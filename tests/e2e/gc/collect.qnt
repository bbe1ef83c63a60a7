# collect(i, n): each kind of collection is counted in &collections, a
# request for room succeeds when the room can be had (growing a region if
# it must) and fails quietly when it cannot, bad arguments are errors, and
# the values alive across the collections are unchanged.
procedure main()
   s := "kept " || repl("x", 3)
   L := [s, s[1:5], 2 ^ 70]
   # Nothing allocates between the two readings of &collections, so only
   # the four requested collections are counted, even in torture mode.
   n := 0
   every c := &collections do case n +:= 1 of { 1: t := c; 2: st := c; 3: sr := c; 4: bl := c }
   every k := 0 to 3 do /collect(k) | stop("collect(", k, ") does not produce &null")
   n := 0
   every c := &collections do
      case n +:= 1 of { 1: t := c - t; 2: st := c - st; 3: sr := c - sr; 4: bl := c - bl }
   write("collect(0) to collect(3) produce &null and count: total ", t, ", co-expression ", st,
         ", string ", sr, ", block ", bl)

   write("collect(2, 100), room there already: ", if collect(2, 100) then "succeeds" else "fails")
   size := 0
   every size +:= &regions
   write("collect(3, 500000), more than the region has: ",
         if collect(3, 500000) then "succeeds" else "fails")
   grown := 0
   every grown +:= &regions
   write("  a region was added for it: ", if grown > size then "yes" else "no")
   write("collect(2, 10^15), more than memory can give: ",
         if collect(2, 10 ^ 15) then "succeeds" else "fails")
   write("  quietly: &errornumber ", &errornumber | "fails, no error")

   &error := -1
   every x := ![[4], [-1], [0, -1], ["x"], [0, "y"]] do {
      collect ! x
      writes("collect(")
      sep := ""
      every writes(sep, image(!x)) do sep := ", "
      write(") raises ", &errornumber, " with ", image(&errorvalue))
   }
   &error := 0

   write("kept across all of it: ", L[1], " ", L[2], " ", L[3], " ",
         if L[1] === s then "(the same string)" else "(another string)")
end
