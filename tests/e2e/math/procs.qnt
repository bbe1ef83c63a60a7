# seq, proc, args, function and callout: generation with its overflow,
# procedures found by value, by name with their number of operands and by
# level of the call chain, argument counts, and their errors.
procedure abs(x)
   return "the program's abs"
end

procedure caller()
   return callee()
end

procedure callee()
   return image(proc(&current, 0)) || ", called by " || image(proc(&current, 1)) ||
      ", two up " || image(proc(&current, 2)) || ", three up " || (image(proc(&current, 3)) | "fails")
end

procedure main()
   writes("seq(10, -3) \\ 4:")
   every writes(" ", seq(10, -3) \ 4)
   writes("\nseq() \\ 3:")
   every writes(" ", seq() \ 3)
   writes("\nseq(-2, 2.5) \\ 3:")
   every writes(" ", seq(-2, 2.5) \ 3)
   write()

   write("proc(\"+\", 1): ", image(proc("+", 1)), " of 5 is ", proc("+", 1)(5))
   write("proc(\"+\", 2): ", image(proc("+", 2)), " of 3 and 4 is ", proc("+", 2)(3, 4))
   write("proc(\"-\", 1)(3): ", proc("-", 1)(3), ", proc(\"-\", 2)(3, 1): ", proc("-", 2)(3, 1))
   write("proc(\"abs\"): ", proc("abs")(-3))
   write("proc(\"abs\", 0): ", proc("abs", 0)(-3))
   write("proc(\"map\", 0) is map: ", if proc("map", 0) === map then "yes" else "no")
   write("proc(main): ", image(proc(main)))
   write("proc(main, , &main): ", image(proc(main, , &main)))
   proc(write, , &main) | write("proc(write, , &main) fails: a builtin's code is in no program")
   proc(1) | write("proc(1) fails")
   proc([]) | write("proc([]) fails without error")
   proc("nosuch") | write("proc(\"nosuch\") fails")
   write("levels: ", caller())

   write("args(write), args(abs), args(main), args(map): ", args(write), " ", args(abs), " ", args(main), " ", args(map))
   write("args(&current): ", args(&current))
   write("args(&current, 1) is &current: ", if args(&current, 1) === &current then "yes" else "no")
   args(&current, 3) | write("args(&current, 3) fails")

   n := 0
   every name := function() do {
      n +:= 1
      if n <= 3 then write("builtin ", n, ": ", name)
      if name == "detab" then write("function() generates detab")
   }

   &error := -1
   seq(1, 0) | write("seq(1, 0): ", &errornumber, " ", &errortext, " ", &errorvalue)
   seq("x") | write("seq(\"x\"): ", &errornumber)
   writes("seq(9223372036854775806):")
   every writes(" ", seq(9223372036854775806))
   write("\n  then: ", &errornumber, " ", &errortext)
   proc("abs", 4) | write("proc(\"abs\", 4): ", &errornumber, " ", &errorvalue)
   proc("abs", -1) | write("proc(\"abs\", -1): ", &errornumber)
   proc("abs", 1, 3) | write("proc(\"abs\", 1, 3): ", &errornumber, " ", &errortext)
   proc(main, , 3) | write("proc(main, , 3): ", &errornumber)
   args("x") | write("args(\"x\"): ", &errornumber, " ", &errortext)
   args(&current, "y") | write("args(&current, \"y\"): ", &errornumber)
   callout() | write("callout(): ", &errornumber)
   callout("f", 1) | write("callout(\"f\", 1): ", &errornumber, " ", &errortext)
end
