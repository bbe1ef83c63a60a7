# A syntax error in the first declaration does not stop the parse: the
# later declarations are still read and checked, and every error found is
# counted for the file.
record r(a b)
procedure main()
   x := 1
   y := (2
   z := 3
end
procedure q()
   if x then y else
end
global g h
procedure last()
   return &bogus
end
