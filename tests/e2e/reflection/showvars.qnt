# Dumping identifiers with display: a few levels, every level (a count past
# the depth stops at the bottom), none, a paused co-expression, the default
# file (standard error), and the arguments it refuses.
global count

procedure inner(p)
   local q
   q := p + 1
   display(1, &output)
   write("-- every level (1000 is cut to &level):")
   display(1000, &output)
end

procedure outer(a, b)
   local t
   static calls
   t := "outer's"
   inner(a)
end

procedure paused(n)
   local here
   here := [n]
   @&source
end

procedure main()
   count := 3
   outer(1, "b")
   write("-- no levels, only the globals:")
   display(0, &output)
   C := create paused(5)
   @C
   write("-- another co-expression:")
   display(2, &output, C)
   display(1)

   &error := -1
   every e := ["display(-1)", -1, &output, &null] | ["display(1, \"f\")", 1, "f", &null] |
              ["display(1, &input)", 1, &input, &null] | ["display(1, &output, 5)", 1, &output, 5] |
              ["display(\"a\")", "a", &output, &null] do
      display(e[2], e[3], e[4]) | write(e[1], ": ", &errornumber, " ", image(&errorvalue))
end
