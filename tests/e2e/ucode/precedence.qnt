# Grouping of the operators by their levels and associativity.
procedure main()
   x := y := 1
   a - b - c
   2 ^ 3 ^ 2
   a | b | c
   i to j | k
   not x = y
   a & b ? c := d to e | f = g || h + i * j ^ k \ l ! m
   -a.b[c]
   x := 1 to 10 by 2
end
