# Counting loops over every kind of variable, and the loop forms around
# them: the loop variable changed by the body, the bounds at the ends of
# the integers, negative steps, break and next, a procedure that suspends
# from inside such a loop, and ranges whose value goes somewhere other than
# a plain variable.  Each line must read the same however the interpreter
# steps the range.
global g, L

procedure gen(n)
   local i
   every i := 1 to n do
      suspend i * 10
end

procedure args(a)
   local s
   s := ""
   every a := 3 to 1 by -1 do
      s ||:= a
   return s
end

procedure stat()
   static st
   local s
   s := ""
   every st := 1 to 3 do
      s ||:= st
   return s || "/" || st
end

procedure main()
   local i, j, s, max, min, r
   max := 9223372036854775807
   min := -max - 1

   s := ""
   every i := 1 to 5 do {
      s ||:= i
      i := 100          # the range goes on from its own count
   }
   write("local ", s, " ", i)

   s := ""
   every g := 2 to 10 by 4 do
      s ||:= g || ","
   write("global ", s, " ", g)

   write("arg ", args(7), " static ", stat())

   L := [0, 0, 0]
   every L[2] := 1 to 3 do
      L[1] +:= L[2]
   write("element ", L[1], " ", L[2])

   s := ""
   every (i := 1 to 3, s ||:= "x")
   every s ||:= (j := 4 to 6)
   write("values ", s, " ", i, " ", j)

   s := ""
   every i := max - 2 to max do
      s ||:= " " || (max - i)
   every i := min + 2 to min by -1 do
      s ||:= " " || (i - min)
   every i := max - 1 to max by 5 do
      s ||:= " +" || (max - i)
   write("bounds", s)

   s := ""
   every i := 1 to 10 do {
      if i % 2 = 0 then next
      if i > 7 then break
      s ||:= i
   }
   write("next/break ", s)

   s := ""
   every i := 1 to 3 do
      every j := i to 1 by -1 do
         s ||:= i || j || " "
   write("nested ", s)

   s := ""
   every s ||:= gen(3) || " "
   r := create gen(2)
   write("suspend ", s, @r, " ", @r, " ", (@r | "done"))

   s := ""
   every i := 5 to 1 do
      s ||:= i
   write("empty [", s, "] ", i)
end
