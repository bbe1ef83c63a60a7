# Links, invocables, globals that procedures and records complete, and
# the impl and trace lines of -u and -t.
link strings, "lib/graphics"
invocable all, "p", "+", "q":2
global x, y
procedure x(a, b[])
end
global z
record point(px, py)
global point
procedure p()
   local x
   static s
   s := x := y := point(1, 2)
   undeclared
end
