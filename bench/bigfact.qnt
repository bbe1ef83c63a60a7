# bigfact: large integers: N! by repeated multiplication, then its decimal
# text and the sum of its decimal digits -- the work of the Python and Lua
# peers of this benchmark, printing the same line.
procedure main(args)
   local n, f, s, dsum, i
   n := integer(args[1]) | 50000
   f := 1
   every i := 2 to n do
      f *:= i
   s := string(f)
   dsum := 0
   every dsum +:= !s
   write("bigfact ", n, " ", *s, " ", dsum, " ", s[1:13] | s)
end
