# detab and entab: default and listed tab stops, stops past the last one
# listed, column tracking (backspace, line ends, unprintable bytes), results
# much longer than the input, the string space they keep (exactly the
# result, nothing for a string they leave alone), and the errors of bad
# stops.  Tabs show as T, blanks as dots.
procedure show(label, s)
   return write(label, ": [", map(s, "\t ", "T."), "] ", *s)
end

# Bytes of strings allocated so far: the third value of &allocated.
procedure strbytes()
   local a
   every a := &allocated \ 3
   return a
end

procedure main()
   show("detab(\"a\\tb\")", detab("a\tb"))
   show("detab(\"a\\tb\", 5)", detab("a\tb", 5))
   show("detab(\"\\t\\t\", 3)", detab("\t\t", 3))
   show("detab(\"\\t\\t\\t\\t\", 5, 7)", detab("\t\t\t\t", 5, 7))
   show("detab(\"12345678\\tx\")", detab("12345678\tx"))
   show("detab(\"ab\\bc\\td\")", map(detab("ab\bc\td"), "\b", "<"))
   show("detab(\"ab\\n\\tc\")", map(detab("ab\n\tc"), "\n", "/"))
   show("detab(\"\\x01\\x80\\tc\")", map(detab("\x01\x80\tc"), "\x01\x80", "^~"))
   show("detab(\"no tabs\")", detab("no tabs"))
   show("detab(\"\")", detab(""))
   write("detab(\"\\tx\", 30) has ", *detab("\tx", 30), " characters")
   write("detab(\"\\t\\t\", 1000, 5000) has ", *detab("\t\t", 1000, 5000), " characters")
   write("detab of 1000 tabs with stops 100 apart has ", *detab(repl("\t", 1000), 101), " characters")

   show("entab(\"a       b\")", entab("a       b"))
   show("entab(\"abcdefg  x\")", entab("abcdefg  x"))
   show("entab(\"a b\")", entab("a b"))
   show("entab(\"        x\")", entab("        x"))
   show("entab(\"ab      \")", entab("ab      "))
   show("entab(\"a   b\", 3)", entab("a   b", 3))
   show("entab(\"a                  b\")", entab("a                  b"))
   show("entab(\"x\\t  y\")", entab("x\t  y"))
   show("entab(\"1234567 8\")", entab("1234567 8"))
   show("entab(\"\")", entab(""))

   a := strbytes(); t := detab("\tx", 30)
   write("detab(\"\\tx\", 30) keeps ", strbytes() - a, " bytes for ", *t, " characters")
   a := strbytes(); t := detab("no tabs", 30)
   write("detab(\"no tabs\", 30) keeps ", strbytes() - a, " bytes")
   a := strbytes(); t := entab("a       b       c")
   write("entab of 17 characters keeps ", strbytes() - a, " bytes for ", *t, " characters")
   a := strbytes(); t := entab("a b  c")
   write("entab without a tab to write keeps ", strbytes() - a, " bytes")
   s := "a  b    c\t d          e  "
   write("detab(entab(s)) == detab(s): ", if detab(entab(s)) == detab(s) then "yes" else "no")
   write("detab(entab(s, 4), 4) == detab(s, 4): ", if detab(entab(s, 4), 4) == detab(s, 4) then "yes" else "no")

   &error := -1
   detab("a", 1) | write("detab(\"a\", 1): ", &errornumber, " ", &errortext, " ", &errorvalue)
   detab("a", 5, 3) | write("detab(\"a\", 5, 3): ", &errornumber, " ", &errorvalue)
   detab("a", 5, 5) | write("detab(\"a\", 5, 5): ", &errornumber, " ", &errorvalue)
   detab("a", "x") | write("detab(\"a\", \"x\"): ", &errornumber, " ", &errorvalue)
   detab([], 1) | write("detab([], 1): ", &errornumber)
   entab("a", 0) | write("entab(\"a\", 0): ", &errornumber, " ", &errorvalue)
   entab("a", 9, 9) | write("entab(\"a\", 9, 9): ", &errornumber)
end
