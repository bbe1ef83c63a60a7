# The matcher's cases, each through =p in scanning (anchored at a given
# position) and through pattern_match (every match, unanchored), with the
# cursor each leaves.  Then the assignments the matcher makes.
global name, v, cur, f

procedure try(label, s, p, i)
   local a, u
   a := (s ? { tab(i); image(=p) || " pos " || &pos }) | "fails"
   u := ""
   # An empty match repeats at each resumption: three are enough.
   every u ||:= image(pattern_match(s, p) \ 3) || "@" || &pos || " "
   write(left(label, 24), left(a, 16), " | ", u)
end

procedure main()
   local q, t
   try("Len(2) at 1", "abc", Len(2), 1)
   try("Len(2) at 3", "abc", Len(2), 3)
   try("\"b\"", "abc", "b", 1)
   try("Rpos(0) at 4", "abc", Rpos(0), 4)
   try("Rpos(0) at 1", "abc", Rpos(0), 1)
   try("Span('a')", "bbb", Span('a'), 1)
   try("Nspan('a')", "bbb", Nspan('a'), 1)
   try("Break('x')", "abc", Break('x'), 1)
   try("Break('c')", "abc", Break('c'), 1)
   try("Bal()", "(a(b))c", Bal(), 1)
   try("Bal() || Rpos(0)", "(a(b))c", Bal() || Rpos(0), 1)
   try("Bal() on )x", ")x", Bal(), 1)
   try("Arbno(\"ab\") || Rpos(0)", "ababab", Arbno("ab") || Rpos(0), 1)
   try("Arbno(Nspan('x')) || \"b\"", "aab", Arbno(Nspan('x')) || "b", 1)
   try("Arbno(Len(1)||\"a\")", "xaya", Arbno(Len(1) || "a") || Rpos(0), 1)
   try("alt, Fence, \"c\"", "abc", pattern_alternate("a", "ab") || Fence() || "c", 1)
   try("alt, \"c\"", "abc", pattern_alternate("a", "ab") || "c", 1)
   try("Fence(alt) || \"c\"", "abc", Fence(pattern_alternate("a", "ab")) || "c", 1)
   try("Fence(alt) || \"b\"", "abc", Fence(pattern_alternate("a", "ab")) || "b", 1)
   try("Abort() | \"a\"", "a", pattern_alternate(Abort(), "a"), 1)
   try("Arb() || \"c\"", "abcc", Arb() || "c", 1)
   try("Breakx(',') || \",b\"", "a,a,b", Breakx(',') || ",b", 1)
   try("Rem()", "abc", Rem(), 2)
   try("Succeed() || \"b\"", "ab", Pos(1) || Succeed() || Len(1) || "b", 1)
   try("Fail()", "ab", Fail(), 1)
   try("Tab(3) || Rtab(1)", "abcd", Tab(3) || Rtab(1), 1)
   try("Pos(2) || Any('bc')", "abc", Pos(2) || Any('bc'), 1)
   try("NotAny('a')", "aab", NotAny('a'), 1)
   try("Len(0)", "ab", Len(0), 1)

   write("immediate: ", pattern_match("Bob!", pattern_assign_immediate(Span(&letters), "name")), " name=", name)
   q := pattern_assign_onmatch(Len(1), "v") || "x"
   every t := pattern_match("abx", q) do write("on match: ", t, " v=", v)
   v := &null
   pattern_match("abc", pattern_assign_onmatch(Len(1), "v") || "z")
   write("on match, no match: v=", image(v))
   pattern_match("abcd", Len(2) || pattern_setcur("cur") || Len(1))
   write("setcur: ", cur)
   f := open("target.txt", "w")
   pattern_match("abcdef", pattern_assign_immediate(Len(3), "f") || Len(1) || pattern_assign_onmatch(Len(1), "f"))
   close(f)
   f := open("target.txt")
   while write("file: ", read(f))
   close(f)
end
