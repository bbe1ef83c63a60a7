# keyword(s, C, i): keywords of the running co-expression, of another one
# that is suspended, and of the co-expression a procedure stands for; the
# storage figures by their relations (their sizes change with the
# allocator); the keyword variables; the errors.

# Comparisons produce their right operand; yes shows that they held.
procedure yes(x)
   return "yes"
end

procedure suspended(p)
   local here
   here := keyword("line")
   @&source
end

procedure positions()
   write("line, &line: ", keyword("line"), " ", &line)
   write("&line (with the ampersand): ", keyword("&line"))
   write("line at level 1: ", keyword("line", &null, 1))
   write("file at level 1: ", keyword("file", &null, 1))
   keyword("line", &null, 2) | write("line past main fails")
   write("column > 0: ", if keyword("column") > 0 then "yes" else "no")
   write("syntax is an integer: ", type(keyword("syntax")))
   write("level, &level: ", keyword("level"), " ", &level)
end

procedure main()
   positions()

   C := create suspended(7)
   @C
   write("C: line ", keyword("line", C), ", at level 1 ", keyword("line", C, 1),
         ", file ", keyword("file", C))
   keyword("line", C, 2) | write("C past its first frame fails")
   write("C column > 0: ", if keyword("column", C) > 0 then "yes" else "no")
   write("C main, current, source: ", yes(keyword("main", C) === &main), " ",
         yes(keyword("current", C) === &current), " ", yes(keyword("source", C) === &source))
   write("procedure: line ", keyword("line", suspended), ", file ", keyword("file", suspended))
   write("procedure stands for the running co-expression: ", yes(keyword("current", suspended) === &current))
   keyword("line", write) | write("a builtin has no code: fails")

   a := []; every put(a, keyword("allocated"))
   write("allocated: ", *a, " values, total = strings + blocks: ", yes(a[1] = a[3] + a[4]), ", static ", a[2])
   t := []; every put(t, keyword("tallocated", C))
   write("tallocated: ", *t, " values, first = sum: ", yes(t[1] = t[2] + t[3]))
   r := []; every put(r, keyword("regions"))
   s := []; every put(s, keyword("storage"))
   write("regions ", *r, " values starting ", r[1], "; storage ", *s, " values starting ", s[1],
         "; used <= size: ", yes(s[2] <= r[2] & s[3] <= r[3]))
   c0 := keyword("collections")
   collect()
   c := []; every put(c, keyword("collections", C))
   write("collections: ", *c, " values, more after collect: ", yes(c[1] > c0), ", &collections: ",
         yes(c[1] = &collections))
   write("time is an integer: ", type(keyword("time")))

   # Variables: assigning through them assigns the keyword.
   keyword("random") := 42 ; write("&random: ", &random)
   keyword("trace", C) := 0 ; write("&trace: ", &trace)
   "abcdef" ? { move(2) ; write("pos in scanning: ", keyword("pos")) ; keyword("pos") := 5 ;
                write("&pos after assignment: ", &pos, ", subject ", keyword("subject")) }
   write("progname: ", yes(keyword("progname") == &progname))
   write("files: ", yes(keyword("errout") === &errout & keyword("input") === &input & keyword("output") === &output))
   write("window keywords: ", keyword("x"), keyword("y"), keyword("row"), keyword("col"), keyword("interval"))
   (keyword("control") | keyword("shift") | keyword("meta")) | write("no modifier keys down")
   write("event keywords: ", image(keyword("eventcode")), " ", image(keyword("eventsource")), " ",
         image(keyword("eventvalue")), " ", keyword("eventcount"))
   write("names: ", name(keyword("error")), " ", name(keyword("eventcount")), " ", name(keyword("pos")))

   keyword("error") := -1
   write("&error set by name: ", &error)
   runerr(500, "v")
   write("error keywords: ", keyword("errornumber"), " ", image(keyword("errortext")), " ",
         image(keyword("errorvalue")), " patindex ", keyword("patindex"))
   every e := ["keyword(\"bogus\")", "bogus", &null, 0] | ["keyword(1)", 1, &null, 0] |
              ["keyword([])", [], &null, 0] | ["keyword(\"line\", 3)", "line", 3, 0] |
              ["keyword(\"line\", &null, -1)", "line", &null, -1] |
              ["keyword(\"line\", &null, \"a\")", "line", &null, "a"] do
      keyword(e[2], e[3], e[4]) | write(e[1], ": ", &errornumber, " ", image(&errorvalue))
end
