# Values held by an operation while another operand converts through an
# allocation (a large integer, a radix text): the conversion may collect
# and move them, so they must be found again afterwards.  held.cmd runs
# this in the torture mode too, where each such allocation collects.
procedure main()
   local c, L, i
   c := cset("abc" || "xyz")
   every i := 1 to 3 do {
      write(c ++ 2 ^ 100, " ", c -- "16r1F", " ", c ** (2 ^ 70 || "abc"))
      write(image(proc("wri" || "te", "16r1")), " ", image(proc("write", 2 ^ 64 - 2 ^ 64 + 1)))
      write(keyword("&po" || "s", &null, "16r0"), " ", keyword("level", &null, "36r0"))
      L := [1, 2, 3, 4, 5]
      every writes(" ", !L[2:"16r4"])
      every writes(" ", !L["36r1":(2 ^ 70 - 2 ^ 70 + 3)])
      write()
   }
end
