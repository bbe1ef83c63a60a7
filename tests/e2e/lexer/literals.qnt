# Literals of every kind, as the ucode holds them.
procedure main()
   i := 2k + 1m + 3G + 007 + 0k + 36rZZ + 16rff + 2r1010
   r := 1.5k + .5 + 1. + 1e10 + 2.5E-3
   s := "\x41\^c\q\101\0\b\d\e\f\l\n\r\t\v\"\\"
   t := "one line _
         continued"
   c := 'aeiou' ++ '\''
   x.y := 1
   x+:=1; x[1+:2]
end
