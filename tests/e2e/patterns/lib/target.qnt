# The monitored program: each line builds one pattern.
procedure main()
   local p
   p := Arb()
   p := Arbno("ab")
   p := pattern_concat("a", "b")
   p := pattern_alternate("a", "b")
   p := Arbno(Len(2) || "x")
   p := Len(1) || p
   p := Breakx('x')
   write("target done")
end
