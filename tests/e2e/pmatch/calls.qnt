# Unevaluated calls: the argument texts as resolution reads them, method
# calls on objects laid out as classes, the errors resolution raises,
# calls that fail or err, variables bound per activation, and procedures
# called from a match that match patterns of their own.
record Point__state(__s, __m, x, y)
record Point__methods(move, name)
record Shape__state(__s, area)
record Shape__methods(area)
global Point__oprec, Shape__oprec, P, x
invocable all

procedure f(a, b, c, d, e, g)
   write("f(", image(a), ", ", image(b), ", ", image(c), ", ", image(d), ", ", *e, ", ", image(g), ")")
   return "b"
end

procedure Point_move(self, dx) ; write("move by ", dx, " from ", self.x) ; return "ab" ; end
procedure Point_name(self) ; return 7 ; end
procedure Shape_area(self) ; write("area ", self.area) ; return ; end

procedure never() ; end
procedure where() ; write("&patindex in the call: ", keyword("patindex"), " at ", &pos) ; return ; end
procedure broken() ; return 1 + [] ; end

procedure inner2(a, b) ; return a || b ; end
procedure inner(a)
   local r
   r := pattern_match("xyz", pattern_stringfunccall(["inner2", "\"y\"", "\"z\""]))
   return a || r
end

procedure activation(x, depth)
   local r
   r := pattern_match("abcabc", P)
   if depth > 0 then activation("c", depth - 1)
   r ||:= pattern_match("abcabc", P)
   write("activation ", depth, " x=", x, " matched ", r)
end

procedure main()
   local pt, sh, s, p
   x := "xx"
   write(pattern_match("abc", pattern_stringfunccall(["f", "x", "\"a\"", "'xy'", "&digits", "~&digits", "12"])))
   pt := Point__state(&null, Point__oprec := Point__methods(Point_move, Point_name), 5, 6)
   sh := Shape__state(&null, 9)
   Shape__oprec := Shape__methods(Shape_area)
   write(pattern_match("xabc", pattern_stringmethodcall(["pt", "move", "3"])))
   write(pattern_match("x7", pattern_stringmethodcall(["pt", "name"])))
   write(pattern_match("xab", pattern_stringmethodcall(["pt", "move", ["pt", "name"]])))
   write(pattern_match("xabc", pattern_stringfunccall(["inner2", ["inner2", "\"a\"", "\"b\""], "\"c\""])))
   write(image(pattern_match("q", pattern_boolmethodcall(["sh", "area"]) || "q")))
   s := "a string"
   write(image(pattern_match("q", pattern_alternate(pattern_boolmethodcall(["s", "area"]), "q"))))

   &error := -1
   pattern_match("abc", pattern_stringfunccall(["nosuch", "1"]))
   write("unknown procedure: ", &errornumber, " ", image(&errorvalue))
   errorclear()
   pattern_match("abc", pattern_stringfunccall(["f", ""]))
   write("empty argument: ", &errornumber, " ", image(&errorvalue))
   errorclear()
   &error := 0

   p := pattern_alternate(pattern_boolfunccall(["never"]), "a")
   write("failing call: ", pattern_match("ba", p))
   &error := -1
   p := pattern_alternate(pattern_boolfunccall(["broken"]), "a")
   write("erring call: ", pattern_match("ba", p), " ", &errornumber)
   errorclear()
   &error := 0
   write("afterwards: ", *[1, 2, 3])

   P := pattern_unevalvar("x")
   activation("a", 1)
   write(pattern_match("abcxxd", P), " from the global")

   write(pattern_match("qzyzq", pattern_stringfunccall(["inner", "\"z\""])))
   write(pattern_match("xab", "a" || pattern_boolfunccall(["where"]) || "b"), " &patindex ", keyword("patindex"))
end
