# A pattern that recurses through the variable holding it without
# consuming a character ends with error 309 once its stack reaches the
# memory bound, whatever &error says.
global p

procedure main()
   &error := -1
   p := pattern_alternate(pattern_unevalvar("p") || "x", "y")
   write(pattern_match("xy", p))
   write("not reached")
end
