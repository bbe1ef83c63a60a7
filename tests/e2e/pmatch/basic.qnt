# pattern_match generates the matches from left to right; on a variable
# each is a substring that can be assigned, and the search goes on behind
# the replacement.  &subject and &pos keep the last step's values.
procedure main()
   local s, n
   every write(pattern_match("abcabc", "b"))
   s := "abcabc"
   every pattern_match(s, "b") := "XX"
   write(s)
   s := "abcabc"
   every (pattern_match(s, "b") := "XX") & *s = 7 do
      write("after the first: ", s, " resumes at ", &pos)
   write(s, " ", &subject, " ", &pos)
   s := "xxabcabc"
   every pattern_match(s[3:0], "b") := "Y"
   write("through a section: ", s)
   write(pattern_match(12, "2"), " ", type(pattern_match(12, "2")))
   &error := -1
   pattern_match([], "2")
   write("list subject: ", &errornumber, " ", type(&errorvalue))
   errorclear()
   pattern_match("abc", [])
   write("list pattern: ", &errornumber, " ", type(&errorvalue))
   errorclear()
   "abc" ? =pattern_stringfunccall(["nosuch"])
   write("unknown procedure in =p: ", &errornumber, " ", image(&errorvalue))
   &error := 0
   n := 0
   every pattern_match("abc", "") do if (n +:= 1) > 3 then break
   write("empty match resumed ", n, " times at ", &pos)
   pattern_match("xyzzy", "z")
   write(&subject, " ", &pos)
end
