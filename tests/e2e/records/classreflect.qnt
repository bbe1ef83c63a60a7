# Two classes written by hand as the run time recognises them: Point (x, y,
# move, draw) and Shape, whose methods record borrows Point's draw and holds
# a string that is no method.  What the reflection builtins recover, and
# where they refuse.
record Point__state(__s, __m, x, y)
record Point__methods(move, draw)
record Shape__state(__s, area)
record Shape__methods(area, draw, note)
record plain(a, b)
record __state(a)
global Point__oprec, Shape__oprec, q__state

procedure Point_move(self, dx) ; end
procedure Point_draw(self) ; end
procedure Shape_area(self) ; end

procedure show(label, L)
   writes(label, ":")
   every x := !L do writes(" ", if type(x) == "procedure" then image(x) else x)
   write()
end

procedure main()
   Point__oprec := Point__methods(Point_move, Point_draw)
   Shape__oprec := Shape__methods(Shape_area, Point_draw, "not a method")
   p := Point__state(&null, Point__oprec, 1, 2)
   s := Shape__state(&null, 4)

   write("classname(p): ", classname(p), "  classname(s): ", classname(s))
   classname(plain(1, 2)) | write("classname(plain) fails")
   classname(__state(1)) | write("classname(__state) fails")
   classname("Point") | write("classname(\"Point\") fails")
   show("membernames(p)", membernames(p))
   show("membernames(\"Point\")", membernames("Point"))
   show("membernames(\"Shape\")", membernames("Shape"))
   show("membernames(plain)", membernames(plain(1, 2)))
   membernames("Nothing") | write("membernames(\"Nothing\") fails")
   show("methodnames(p, 1)", methodnames(p, 1))
   show("methodnames(p)", methodnames(p))
   show("methodnames(\"Shape\", 1)", methodnames("Shape", 1))
   show("methodnames(\"Shape\")", methodnames("Shape"))
   show("methods(\"Point\")", methods("Point"))
   show("methods(p)", methods(p))
   show("methods(plain)", methods(plain(1, 2)))
   # Without a methods vector the names come from the procedures.
   Point__oprec := &null
   show("methodnames(p, 1) by scan", methodnames(p, 1))
   show("methodnames(p) by scan", methodnames(p))
   Point__oprec := Point__methods(Point_move, Point_draw)
   write("oprec(p) is the vector: ", if oprec(p) === Point__oprec then "yes" else "no")
   oprec("Shape") := "replaced" ; write("oprec assigned: ", Shape__oprec)
   oprec("Nothing") | write("oprec(\"Nothing\") fails")

   pt := constructor("pt", "x", "y")
   r := pt(3, 4)
   write("constructor: ", image(pt), " ", type(r), " ", r.x, " ", r.y)
   show("membernames(constructed)", membernames(r))
   write("same constructor again: ", if constructor("pt", "x", "y") === pt then "yes" else "no")

   &error := -1
   q__state := 5
   membernames("q") | write("membernames(\"q\"): ", &errornumber, " ", image(&errorvalue))
   every e := [membernames, 5] | [methods, 5] | [methodnames, 5] | [methodnames, []] |
              [oprec, []] | [constructor, []] do
      e[1](e[2]) | write(image(e[1]), "(", image(e[2]), "): ", &errornumber)
   constructor("pt", "x", 3) | write("constructor(\"pt\", \"x\", 3): ", &errornumber, " ", image(&errorvalue))
end
