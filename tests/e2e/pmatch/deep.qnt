# Long and deep matches: a general Arbno over 100,000 characters, which
# needs a backtrack stack far beyond its first 200 entries, and a pattern
# held in a variable that recurses through itself: each level consumes
# one character, so the recursion is as deep as the subject is long.
global p

procedure main()
   local s, r, q
   s := repl("ab", 50000)
   r := pattern_match(s, Pos(1) || Arbno(pattern_alternate("a", "b")) || Rpos(0))
   write(*r)
   q := Pos(1) || Arbno(Len(1) || pattern_alternate("a", "b")) || Rpos(0)
   write(*pattern_match(s, q))
   p := pattern_alternate("x" || pattern_unevalvar("p"), "y")
   write(*pattern_match(repl("x", 20000) || "y", Pos(1) || p || Rpos(0)))
end
