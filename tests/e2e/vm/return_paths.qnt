# Returns the loop carries out without the return's own frame: an argument,
# a local or an integer literal, alone or as the branch of an if whose test
# compares two small integers, and statements whose return expression opens
# its frame together with the statement's.  Each site runs more than once;
# the values come back as values (not as variables of the finished frame),
# &level is right after each, failure and a break inside a return's
# expression still find their frames, and with &trace set every return
# writes its trace line.
procedure pick(n, L)
   local t
   t := L
   if n < 1 then return n
   if n < 2 then return t
   if n < 3 then return 7
   return L
end

procedure fib(n)
   if n < 2 then return n
   return fib(n - 1) + fib(n - 2)
end

procedure lev(n)
   if n = 0 then return &level
   return lev(n - 1)
end

procedure fails(x)
   return fib(x) + (x > 100)
end

procedure gen(x)
   return (1 to x) > 2
end

procedure loopret()
   local i
   repeat {
      return ((i := 1 to 5) > 3) & break
   }
   return -i
end

procedure main()
   local L, r, i
   L := [1, 2]
   every i := 1 to 2 do {
      r := pick(0, L)
      writes(image(r), " ")
      r := pick(1, L)
      writes(if r === L then "same " else "other ")
      r := pick(2, L)
      writes(image(r), " ")
      r := pick(3, L)
      writes(if r === L then "same " else "other ")
      write(fib(15), " ", lev(0), " ", lev(3), " ", &level)
      write(image(fails(5)) | "fails failed")
      write(gen(4), " ", loopret())
   }
   # A returned value is no variable: the assignment is an error that
   # &error turns into failure.
   &error := -1
   (pick(0, L) := 5) | write("no variable: ", &errornumber)
   (pick(2, L) := 5) | write("no variable: ", &errornumber)
   &error := 0
   &trace := -1
   write(pick(0, L), " ", pick(2, L), " ", fib(2))
end
