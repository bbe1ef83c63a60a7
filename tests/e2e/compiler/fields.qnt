# Field references compiled: reading, assigning and augmenting fields of
# records of two layouts, a field at another position in each, a field of
# a record that the run time makes, and errors 107 and 207 under &error.
record pt(x, y)
record three(a, x, y)

procedure main()
   local p, t, r, q, x
   p := pt(1, 2)
   write(p.x, " ", p.y)
   p.x := 10
   p.y +:= 5
   write(p.x, " ", p.y)
   t := three(7, 8, 9)
   every r := p | t do write(r.x, "/", r.y)
   (t.a := 1) := 3
   write(t.a)
   q := constructor("q", "y", "z")(4, 5)
   write(q.y, " ", q.z)
   &error := 3
   x := 5
   write(x.y) | write("107: ", &errornumber, " ", image(&errorvalue))
   write(p.a) | write("207: ", &errornumber, " ", image(&errorvalue))
   write(q.nowhere) | write("207: ", &errornumber, " ", image(&errorvalue))
end
