# Names of variables by level, of procedures directly, and of another
# co-expression's procedure; the program's globals; parent of an unloaded
# program.
record rec(fa, fb)

procedure inner(p, q)
   local a, b
   static s1
   writes("localnames(&null)", ":") ; every writes(" ", localnames(&null)) ; write()
   writes("localnames(&null, 1)", ":") ; every writes(" ", localnames(&null, 1)) ; write()
   writes("paramnames(&null)", ":") ; every writes(" ", paramnames(&null)) ; write()
   writes("staticnames(&null)", ":") ; every writes(" ", staticnames(&null)) ; write()
   writes("paramnames(&null, 1)", ":") ; every writes(" ", paramnames(&null, 1)) ; write()
   writes("staticnames(&null, 2)", ":") ; every writes(" ", staticnames(&null, 2)) ; write()
   localnames(&null, 100) | write("localnames(&null, 100) fails")
   localnames(&null, 3) | write("localnames past main fails")
end

procedure outer(n)
   local c, d
   inner(1, 2)
end

procedure peek(x)
   local inco
   @&source
end

procedure main()
   local m1
   static ms
   outer(0)
   writes("paramnames(outer)", ":") ; every writes(" ", paramnames(outer)) ; write()
   writes("localnames(inner)", ":") ; every writes(" ", localnames(inner)) ; write()
   writes("staticnames(inner)", ":") ; every writes(" ", staticnames(inner)) ; write()
   writes("paramnames(rec)", ":") ; every writes(" ", paramnames(rec)) ; write()
   paramnames(write) | write("paramnames(write) fails")
   localnames(write) | write("localnames(write) fails")
   writes("localnames(main)", ":") ; every writes(" ", localnames(main)) ; write()
   C := create peek(5)
   @C
   writes("localnames(C)", ":") ; every writes(" ", localnames(C)) ; write()
   writes("paramnames(C)", ":") ; every writes(" ", paramnames(C)) ; write()
   writes("globalnames(&null)", ":") ; every writes(" ", globalnames(&null)) ; write()
   writes("globalnames(C)", ":") ; every writes(" ", globalnames(C)) ; write()
   parent(&main) | write("parent(&main) fails")
   parent(&null) | write("parent(&null) fails")

   &error := -1
   every e := ["localnames(&null, -1)", localnames, &null, -1] |
              ["localnames(&null, \"x\")", localnames, &null, "x"] |
              ["localnames(5)", localnames, 5, 0] | ["staticnames(write)", staticnames, write, 0] |
              ["globalnames(5)", globalnames, 5, 0] | ["parent(\"c\")", parent, "c", 0] do
      e[2](e[3], e[4]) | write(e[1], ": ", &errornumber, " ", image(&errorvalue))
end
