# Matches for the monitor to watch, one kind of step each.
procedure main()
   local v
   write("Len(1) on a")
   pattern_match("a", Len(1))
   write("b unanchored on ab")
   pattern_match("ab", "b")
   write("anchored failure")
   "ab" ? =Len(3)
   write("no match at any start")
   pattern_match("ab", "x")
   write("on-match assignment")
   pattern_match("ab", pattern_assign_onmatch(Len(1), "v") || Rpos(0))
   write("v = ", v)
end
