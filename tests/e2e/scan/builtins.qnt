# The scanning builtins: the positions they produce and how they move and
# restore &pos, their defaults (&subject from &pos, or a string from 1),
# ranges given from either end or in reverse order, out-of-range positions
# (failure) and bad arguments (errors).
procedure try(label, x)
   return write(label, ": ", x)
end

procedure main()
   "abcde" ? {
      try("move(2)", move(2))
      try("&pos after move(2)", &pos)
      &pos := 1
      (move(2) & &fail) | try("&pos after resuming move(2)", &pos)
      try("move(0)", "[" || move(0) || "]")
      move(-1) | write("move(-1) at 1 fails")
      move(6) | write("move(6) fails")
      try("move(5)", move(5))
      try("move(-2) at the end", move(-2) || " &pos " || &pos)
      try("tab(0)", tab(0) || " &pos " || &pos)
      &pos := 1
      try("tab(-1)", tab(-1) || " &pos " || &pos)
      &pos := 4
      try("tab(2) from 4", tab(2) || " &pos " || &pos)
      (tab(5) & &fail) | try("&pos after resuming tab(5)", &pos)
      tab(7) | write("tab(7) fails")
      pos(0) | write("pos(0) fails at ", &pos)
      tab(0)
      try("pos(0) at the end", pos(0))
      &pos := 5
      try("pos(-1) at 5", pos(-1))
      &pos := 2
      try("any('b') from &pos", any('b'))
      try("=\"cd\" from 3", (move(1) & ="cd") || " &pos " || &pos)
      (="e" & &fail) | try("&pos after resuming =\"e\"", &pos)
   }

   try("any('a', \"abc\")", any('a', "abc"))
   any('a', "abc", 2) | write("any from 2 fails")
   any('a', "abc", 4) | write("any from 4 fails: empty range")
   try("any('c', \"abc\", 0, -1)", any('c', "abc", 0, -1))
   try("many('ab', \"aabbc\")", many('ab', "aabbc"))
   many('x', "abc") | write("many('x') fails")
   try("many('ab', \"aabbc\", 2, 4)", many('ab', "aabbc", 2, 4))
   try("match(\"ab\", \"abc\")", match("ab", "abc"))
   try("match(\"\", \"abc\", 2)", match("", "abc", 2))
   match("abcd", "abc") | write("match longer than the range fails")
   match("bc", "abc", 1, 3) | write("match beyond j fails")

   writes("find(\"a\", \"banana\"):")
   every writes(" ", find("a", "banana"))
   writes("\nfind(\"\", \"ab\"):")
   every writes(" ", find("", "ab"))
   writes("\nfind(\"a\", \"banana\", 3, 5):")
   every writes(" ", find("a", "banana", 3, 5))
   writes("\nfind(\"a\", \"banana\", 5, 3):")
   every writes(" ", find("a", "banana", 5, 3))
   writes("\nfind(\"ana\", \"banana\"):")
   every writes(" ", find("ana", "banana"))
   writes("\nupto('an', \"banana\"):")
   every writes(" ", upto('an', "banana"))
   writes("\nupto('a', \"banana\", -3):")
   every writes(" ", upto('a', "banana", -3))
   writes("\nbal over \"(a)b\":")
   every writes(" ", bal(&cset, '(', ')', "(a)b"))
   writes("\nbal(')') over \"a)b\":")
   every writes(" ", bal(')', , , "a)b"))
   writes("\nbal('+') over \"a+(b+c)+d\":")
   every writes(" ", bal('+', , , "a+(b+c)+d"))
   writes("\nbal('(') over \"x(y)\":")
   every writes(" ", bal('(', , , "x(y)"))
   write()
   "xaxbx" ? {
      move(1)
      writes("upto('x') from &pos 2:")
      every writes(" ", upto('x'))
      write()
   }
   "a1b22c333" ? {
      writes("words and numbers:")
      while tab(upto(&letters)) do writes(" ", tab(many(&letters)), "=", tab(many(&digits)))
      write()
   }

   any('a', "abc", 10) | write("position 10 of 3 characters fails")

   &error := -1
   any('a', "abc", "x") | write("position \"x\": ", &errornumber, " ", &errorvalue)
   any('a', "abc", 1, []) | write("position []: ", &errornumber)
   find("a", []) | write("subject []: ", &errornumber)
   upto([], "abc") | write("cset []: ", &errornumber)
   bal('a', [], , "abc") | write("bal's c2 []: ", &errornumber)
   move("x") | write("move(\"x\"): ", &errornumber)
   pos() | write("pos(): ", &errornumber)
   "abcdef" ? {
      tab(5)
      (move(1) & (&subject := "ab") & &fail) | write("resuming move on a shorter subject: ", &errornumber, " ", &errorvalue)
   }
end
