# variable and name: looking variables up by name at a level of this or
# another co-expression, and naming variables.
global g
record rec(f)

procedure callee()
   local y
   y := "callee's"
   variable("y") := "set by name"
   write("variable(\"y\") assigned: ", y)
   write("variable(\"x\", &null, 1): ", variable("x", &null, 1))
   variable("x", &null, 1) := "changed from below"
   variable("nothere") | write("variable(\"nothere\") fails")
   variable("x", &null, 9) | write("variable past main fails")
   # A caller's variables have no name from here, statics included.
   write("names of the caller's local and static: ", name(variable("x", &null, 1)), " ",
         name(variable("ms", &null, 1)))
end

procedure hold(pa)
   local h
   static st
   h := "held" ; st := "static"
   @&source
   write("h after the peek: ", h, " st: ", st, " pa: ", pa)
end

procedure main()
   local x
   static ms
   x := "main's"
   callee()
   write("x: ", x)
   variable("g") := 7 ; write("variable(\"g\") := 7: ", g)
   "abc" ? (move(1) & (variable("&pos") := 3) & write("&pos by name: ", &pos))
   C := create hold("param")
   @C
   v := variable("h", C) ; write("value of C's local: ", v)
   write("value of C's parameter: ", variable("pa", C), ", also with x: ", variable("pa", C, 0, 1))
   write("C's static through a trapped variable: ", variable("st", C, 0, 1))

   L := [1, 2, 3] ; R := rec(5)
   write("name(x): ", name(x), "  name(g): ", name(g), "  name(&pos): ", name(&pos))
   write("name(L[3]): ", name(L[3]), "  name(R.f): ", name(R.f))
   &error := -1
   name(3) | write("name(3): ", &errornumber, " ", image(&errorvalue))
   name(x, 5) | write("name(x, 5): ", &errornumber)
   variable("x", &null, -1) | write("variable level -1: ", &errornumber)
   variable([]) | write("variable([]): ", &errornumber)
   variable("x", 4) | write("variable(\"x\", 4): ", &errornumber)
   (variable("h", C) := "no") | write("C's local is no variable here: ", &errornumber)
   (variable("pa", C) := "no") | write("C's parameter is no variable here: ", &errornumber)
   &error := 0
   @C
end
