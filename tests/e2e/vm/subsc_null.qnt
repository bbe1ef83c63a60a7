# A null or non-null test of a list element, the pair the loop runs as one
# step: each site runs many times over elements that are &null and not, in
# a list of descriptors and in a packed one, with indexes counted from the
# end, out of range, and on things that are not lists; the result stays
# the element's variable, so an assignment through it reaches the list.
procedure main()
   local L, P, c, n, s
   L := [&null, 1, &null, "x", &null]
   P := list(4, 0)
   every L := ![[&null, 1, &null, "x", &null], list(4, 0), "abc", table()] do {
      s := ""
      every c := -6 to 6 do
         s ||:= (if /L[c] then "n" else if \L[c] then "v" else "-")
      write(image(type(L)), " ", s)
   }
   L := [&null, 2, &null]
   every c := 1 to 3 do
      /L[c] := c * 10
   every c := 1 to 3 do
      \L[c] +:= 1
   write(L[1], " ", L[2], " ", L[3])
   n := 0
   every c := 1 to 3 do
      n +:= (\P[c] & 1)
   write(n)
   P := list(3)
   every c := !P do write(image(c))
   write(image(/P[2] := "set"), " ", image(P[2]), " ", image(\P[1]) | "fail")
   write(image(/P[3]), " ", image(\P[-2]), " ", image(\P[-1]) | "fail")
end
