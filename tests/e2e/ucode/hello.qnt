# The globals section, the form feed and one procedure, line by line.
global g
record r(a, b)
procedure main()
   x := 1
   write("A\n\0", 2k, 1.5e3)
end
