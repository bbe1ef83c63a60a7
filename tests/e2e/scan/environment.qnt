# s ? e keeps &subject and &pos of the outer environment on every way out
# of the scan (success, failure, suspension, return, break), nested scans
# included, and backtracking into a scan reinstates the inner environment
# before the scanning expression is resumed.
procedure env(label)
   write(label, ": [", &subject, "] ", &pos)
end

# Suspends from inside its scan: the caller must see its own environment.
procedure words(s)
   local w
   s ? repeat {
      tab(many(' '))
      if pos(0) then fail
      w := tab(upto(' ') | 0)
      suspend w
   }
end

procedure first_word(s)
   s ? return tab(upto(' ') | 0)
end

procedure no_word(s)
   s ? fail
end

procedure main()
   &subject := "outer"
   &pos := 3
   "abc" ? { env("inside"); move(1); env("moved") }
   env("after success")
   ("abc" ? (move(2) & &fail)) | env("after failure")
   write("value of the scan: ", "abc" ? (move(1) & &pos))
   "xy" ? { move(1); "inner" ? { move(3); env("nested") }; env("back in xy") }
   env("after nesting")

   every x := ("abcd" ? tab(2 to 4)) do env("suspended " || x)
   env("after every")
   write("resumed until ==: ", "abcd" ? tab(2 to 5) == "abc")
   every "abcd" ? (tab(2 to 3) & env("resumed inside"))
   every x := ("ab" ? (move(1) | ((env("backtracked into") | 1) & move(2)))) do env("got " || x)

   every w := words(" the quick  brown ") do env("word " || w)
   "caller" ? { move(2); every w := words("a b") do env("word " || w) }
   env("after words")
   write("returned: ", first_word("hello world"))
   env("after return")
   no_word("x") | env("after a procedure failed inside its scan")
   every i := 1 to 3 do { "loop" ? { move(i); if i = 2 then break } }
   env("after break")

   &error := 1
   [] ? 1
   write("list subject: ", &errornumber, " ", &errortext)
   env("after the error")
end
