# Records: construction with fewer and more values than fields, fields by
# name and by position as variables, a field name that several record
# types hold at different positions, field names, and the errors of a
# field reference.
record point(x, y)
record point3(z, y, x)
record pair(first, y)
record empty()

procedure show(r)
   writes("fields:")
   every writes(" ", fieldnames(r))
   writes(" =")
   every i := 1 to *r do writes(" ", \r[i] | "&null")
   write()
end

procedure main()
   show(point(1))
   show(point(1, 2, 3))
   show(empty(4))

   p := point(1, 2)
   p.x := 10
   p.y +:= 5
   show(p)
   p[1] := "a"
   p[-1] := "b"
   write("by position: ", p[1], " ", p.x, " ", p[2], " ", p.y)
   q := p
   q.x := "shared"
   write("one record, two names: ", p.x)

   writes("shared field y:")
   every r := point(1, 2) | point3(3, 4, 5) | pair(6, 7) do writes(" ", r.y)
   write()
   writes("x of point and point3:")
   every writes(" ", (point(1, 2) | point3(3, 4, 5)).x)
   write()
   L := [point3(7, 8, 9)]
   L[1].z := 0
   write("through a list: ", L[1].z, " ", L[1].x)

   &error := -1
   n := 3
   n.x | write("not a record: ", &errornumber, " ", &errortext, " ", &errorvalue)
   p.z | write("no field z in point: ", &errornumber, " ", &errortext)
   p.first | write("no field first in point: ", &errornumber)
   empty().x | write("no field x in empty: ", &errornumber)
   p.nowhere | write("a field no record has: ", &errornumber)
   fieldnames(n) | write("fieldnames of 3: ", &errornumber, " ", &errorvalue)
   write(if fieldnames(empty()) then "has fields" else "empty has no fields")
end
