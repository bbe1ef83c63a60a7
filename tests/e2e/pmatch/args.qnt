# Arguments read when the match reaches them: variables holding strings,
# csets and patterns, counts below the subject's start (which fail rather
# than move the cursor before it), and the terminating error of a variable
# that holds no pattern, which &error cannot convert.
global n, w

procedure main()
   local p
   every n := -1 | 0 | 2 | 5 do {
      writes("n=", n, ":")
      writes(" ", image(pattern_match("abcd", Pos(1) || Len(pattern_unevalvar("n")))) | " Len fails")
      writes(" ", image(pattern_match("abcd", Pos(1) || Tab(pattern_unevalvar("n")))) | " Tab fails")
      writes(" ", image(pattern_match("abcd", Rtab(pattern_unevalvar("n")))) | " Rtab fails")
      write()
   }
   p := Pos(1) || pattern_unevalvar("w") || Rem()
   every w := "ab" | 'ab' | Len(3) | "x" do
      write(type(w), ": ", image(pattern_match("abcd", p)) | "fails")
   &error := -1
   w := [1]
   pattern_match("abcd", p)
   write("not reached")
end
