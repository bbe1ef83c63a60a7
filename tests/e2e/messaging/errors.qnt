# The messaging operators and builtins refuse operands of the wrong kind.

procedure try(label, e)
   &error := 1
   if x := @e then
      write(label, ": ", image(x))
   else if &error = 0 then
      write(label, ": error ", &errornumber, " ", image(&errorvalue) | "(no value)")
   else
      write(label, ": failed")
end

procedure main()
   L := []
   try("x @> 3", create "x" @> 3)
   try("x @> \"s\"", create "x" @> "s")
   try("x @>> 3", create "x" @>> 3)
   try("x @>> table", create "x" @>> table())
   try("<@ 3", create <@ 3)
   try("<<@ 3", create <<@ 3)
   try("\"x\" <@ L", create "x" <@ L)
   try("2.5e30 <@ L", create 2.5e30 <@ L)
   try("-1 <@ L (a negative limit)", create -1 <@ L)
   try("x @>> L after it", create "x" @>> L)
   try("1 <@ 3", create 1 <@ 3)
   try("1 <@ &output", create 1 <@ &output)
   try("\"x\" <<@ L", create "x" <<@ L)
   try("x @> &output (not a socket)", create "x" @> &output)
   try("x @>> &output", create "x" @>> &output)
   try("<@ &output (not open for reading)", create <@ &output)
   try("<<@ &input (not a socket)", create <<@ &input)
   try("<@ &input (what it holds now)", create <@ &input)
   try("send(c, x, \"y\")", create send(create 1, 1, "y"))
   try("send(3, x)", create send(3, "x"))
   try("receive(&null, \"y\")", create receive(&null, "y"))
   try("receive(3)", create receive(3))
   try("receive(&output)", create receive(&output))
   try("receive(&output, \"y\")", create receive(&output, "y"))
end
