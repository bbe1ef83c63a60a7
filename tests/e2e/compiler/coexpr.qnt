# Co-expressions compiled: creation over copies of the creator's locals and
# arguments, activation, refresh, size, transmission both ways, "@:=",
# generators in lockstep, a co-expression invoked like a procedure, and
# more than a thousand of them made and collected while a few stay alive.
procedure gen(n)
   local i
   i := 10
   suspend i to i + n
end

procedure copies(a)
   local l, c
   l := "local"
   c := create (a || " " || l)
   a := l := "changed"
   return c
end

procedure main()
   local c, d, v, x, y, keep, i, L
   x := 3
   c := create gen(x)
   write("@c: ", @c, " ", @c, ", *c = ", *c)
   d := ^c
   write("^c starts again: ", @d, ", *d = ", *d)
   every writes(" ", |@c)
   write("; c then fails: ", image(@c) | "failed")
   write("copies: ", @copies("arg"))
   y := create (x +:= 1)
   write("the body's x is a copy: ", @y, " ", x)

   write("-- transmission")
   c := create {
      write("  first value is lost")
      write("  c got ", @&source)
      write("  c got ", ("twice " || @&source) @ &source)
      "done"
   }
   write("main got ", image(1 @ c))
   write("main got ", image(2 @ c))
   write("main got ", image(3 @ c))
   write("main got ", image(@c) | "failure")
   x := 5
   d := create { v := @&source; repeat v := (v * 10) @ &source }
   @d
   x @:= d
   write("x @:= d: ", x)
   L := [1]
   L[1] @:= d
   write("L[1] @:= d: ", L[1])

   write("-- lockstep")
   c := create !"abc"
   d := create 1 to 3
   while writes(@c, @d, " ")
   write()

   write("-- invoked with arguments")
   c := create while L := @&source do write("  c was sent ", *L, " values")
   @c
   c()
   c(1, 2, 3)

   write("-- many")
   keep := []
   every i := 1 to 1500 do {
      c := create (i * 2)
      if i % 300 = 0 then put(keep, c) else @c
   }
   collect()
   every writes(" ", @!keep | "-")
   write()
   write(image(keep[1]) ? (tab(upto('_')) || "_"), " ", type(keep[1]))
end
