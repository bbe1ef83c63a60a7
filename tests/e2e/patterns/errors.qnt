# The errors of the pattern builders, converted into failure one after
# another: each names its number and offending value, and a builder that
# fails leaves no pattern behind (the serial numbers run on unbroken).  An
# image that cannot be made is error 166 with the pattern.
procedure what(x)
   if /x then return "&null"
   if type(x) == "string" then return "\"" || x || "\""
   return type(x)
end

procedure outcome(label)
   local n
   n := &errornumber
   write(left(label, 32), " error ", n, " ", (what(&errorvalue) | "(no value)"))
   errorclear()
   return
end

procedure main()
   local u, before, after
   u := pattern_unevalvar("v")
   &error := -1
   every c := ["Len(\"x\")", Len, "x"] | ["Pos(\"\")", Pos, ""] | ["Any([])", Any, []] |
         ["Span(&null)", Span, &null] | ["pattern_boolfunccall(\"s\")", pattern_boolfunccall, "s"] |
         ["pattern_stringmethodcall(3)", pattern_stringmethodcall, 3] |
         ["Any(Len(2))", Any, Len(2)] | ["Fence([])", Fence, []] | ["Arbno(table())", Arbno, table()] |
         ["Len(Len(2))", Len, Len(2)] | ["Tab(Arb())", Tab, Arb()] | ["Breakx(Len(2))", Breakx, Len(2)] |
         ["Breakx([])", Breakx, []] do {
      before := serial(Rem())
      c[2](c[3]) & write(c[1], " built a pattern")
      outcome(c[1])
      after := serial(Rem())
      if after ~= before + 1 then write("   a pattern was left behind: ", before, " ", after)
   }
   every c := ["Len(1) || []", Len(1), []] | ["[] || Len(1)", [], Len(1)] do {
      c[2] || c[3]
      outcome(c[1])
   }
   every c := ["pattern_concat(Len(1), [])", pattern_concat, Len(1), []] |
         ["pattern_alternate(set(), [])", pattern_alternate, set(), []] |
         ["pattern_assign_onmatch([], \"x\")", pattern_assign_onmatch, [], "x"] do {
      c[2](c[3], c[4])
      outcome(c[1])
   }
   image(pattern_stringfunccall(["f", []]))
   outcome("image(call of a list)")
   pindex_image(Len(pattern_boolfunccall(["g", set()])), 1)
   outcome("pindex_image(call of a set)")
   pindex_image(Len(1), "x")
   outcome("pindex_image(Len(1), \"x\")")
   pindex_image([], 1)
   outcome("pindex_image([], 1)")
   write(pindex_image("ab", 1))
   write(image(Any(u)), " ", image(Len(u)), " ", image(Breakx(u)))
end
