# The offending-expression line of the traceback for each kind of
# operation: operators with their symbols and operand images, subscripts,
# sections, ranges, field references, calls and keywords.  offending.cmd
# runs one case per run, since each error ends the program.
record point(x, y)

procedure main(args)
   local L, p
   L := [1, 2, 3]
   p := point(1, 2)
   case args[1] of {
      "binary":   "abc" + 1
      "unary":    -L
      "subsc":    &null[1]
      "sect":     "abc"[1:[]]
      "toby":     every 1 to 5 by 0
      "builtin":  char(-1, L)
      "field":    p.z
      "keyword":  &x
      "runerr":   runerr(500, L)
      "novalue":  runerr(500)
   }
end
