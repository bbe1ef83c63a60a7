# Control structures: if, case, while, until, repeat, break, next, not,
# failure-driven loops, and the values control structures produce.
procedure classify(x)
   return case x of {
      1: "one"
      2 | 3: "two or three"
      "s": "a string"
      default: "something else"
   }
end

procedure nodefault(x)
   return case x of { 1: "one" }
end

procedure main()
   write("if: ", if 1 < 2 then "then" else "else", " ", if 2 < 1 then "then" else "else")
   write("if without else fails when its test does: ", (if 2 < 1 then "x") | "failed")
   every x := 1 | 3 | "s" | 2.5 do write("case ", x, ": ", classify(x))
   write("case without a match fails: ", nodefault(2) | "failed")
   writes("while:")
   i := 0
   while i < 3 do writes(" ", i := i + 1)
   write()
   writes("until:")
   i := 0
   until i >= 3 do writes(" ", i := i + 1)
   write()
   writes("repeat with break:")
   i := 0
   repeat { i := i + 1; if i > 4 then break; writes(" ", i) }
   write()
   writes("next skips the rest of the body:")
   every i := 1 to 6 do { if i % 2 = 0 then next; writes(" ", i) }
   write()
   writes("break in a nested loop leaves only the inner one:")
   every i := 1 to 3 do { every j := 1 to 3 do { if j > i then break; writes(" ", i, j) } }
   write()
   write("break with a value: ", repeat break "value")
   write("not: ", (not (2 < 1)) & "succeeds", " ", (not (1 < 2)) | "fails")
   writes("failure-driven loop:")
   (writes(" ", 1 to 5), 2 > 3)
   write()
   write("conjunction: ", (1 < 2) & (2 < 3) & "all true")
   write("while yields failure, so this is the alternative: ", (while 2 < 1) | "after the loop")
   # A generator in a test or a case selector is left behind once the
   # structure has its value.
   write("if over a range: ", if (1 to 5) = 3 then "found 3" else "no 3")
   write("case over a range: ", case 1 to 3 of { 1: "one"; default: "other" })
end
