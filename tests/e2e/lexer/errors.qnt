# Lexical errors: each is reported at its line and counted, and translation
# goes on to report the rest.
procedure main()
   a := 37r1
   b := 8r9
   c := 8r19
   d := 1e
   e := 2.5e+
   f := "never closed
   g := 'never closed either
   h := 1 %:2
   i := `j
   k := $x
   l := 1 @:y
#line
#linex
#line9 x
   m := 2
end
