# Every kind of literal and the constants they become: radix and
# multiplier integers, reals, strings and csets with every escape, a
# continued string; equal texts share one constant unless their kinds
# differ.
procedure main()
   x := 16rFF; x := 2r1010; x := 36rZZ
   x := 2k; x := 1m; x := 3G; x := 1t; x := 1p; x := 007
   x := 1.5e3; x := .5; x := 2.; x := 1e+10; x := 6.02E-23; x := 1.5k
   x := "\b\d\e\f\l\n\r\t\v\'\"\\\q"
   x := "\x41\x4\x\101\1\0\^c\^J\8\9"
   x := 'aAbB\n'
   x := "abc"; x := 'abc'; x := "abc"; x := ''; x := ""
   x := 12; x := 12
   x := "one _
         two"
end
