# The loop's own short cuts: integer ranges generated without a nested
# interpreter, and calls of procedures whose argument count matches.  Each
# case must behave exactly as the general paths do: where a range stops,
# what a resumed range sees, how a suspended range outlives its procedure's
# return to the caller, and what the arguments and results of a call are.
global G

procedure upto3()
   suspend 1 to 3
end

procedure pick(x)
   return x
end

procedure local_back()
   local x
   x := 1
   return x
end

procedure global_back()
   return G
end

procedure arg_back(a)
   return a
end

procedure swap2(a, b)
   return b || a
end

procedure count_down(n)
   if n = 0 then return "done"
   return count_down(n - 1)
end

procedure first_even(n)
   every i := 1 to n do if i % 2 = 0 then return i
   fail
end

procedure main()
   local n, L, s, T, e, f, big

   writes("ranges:")
   every writes(" ", 1 to 4)
   writes(" |")
   every writes(" ", 10 to 1 by -3)
   writes(" |")
   every writes(" ", 3 to 1)
   writes(" |")
   every writes(" ", -2 to -5 by -1)
   write()

   big := 9223372036854775807
   writes("ranges that end at the largest integer stop there:")
   every writes(" ", big - 2 to big)
   writes(" |")
   every writes(" ", big - 3 to big by 2)
   writes(" |")
   every writes(" ", -big - 1 to -big + 1)
   write()

   writes("operands are read once:")
   n := 3
   every i := 1 to n do { writes(" ", i); n := 10 }
   write()

   writes("nested and resumed ranges:")
   every writes(" ", (1 to 2) * 10 + (1 to 3))
   writes(" |")
   every i := 1 to 3 do every j := i to 3 do writes(" ", i, j)
   write()

   writes("limited, searched and alternated:")
   every writes(" ", (1 to 100) \ 3)
   writes(" |")
   every (i := 1 to 5) & (j := 1 to 5) & i * j = 6 do writes(" ", i, "*", j)
   writes(" |")
   every writes(" ", (1 to 2) | (8 to 9))
   write()

   writes("a range suspended by a procedure:")
   every writes(" ", upto3())
   writes(" | in a co-expression:")
   e := create (5 to 7)
   while writes(" ", @e)
   writes(" | return from inside:", " ", first_even(5), " ", first_even(1) | "none")
   write()

   writes("the general path: reals, strings, zero step:")
   every writes(" ", 1 to 2 by 0.5)
   writes(" |")
   every writes(" ", "2" to "4")
   writes(" |")
   &error := 1
   every writes(" ", 1 to 3 by 0)
   writes(" error ", &errornumber)
   write()

   writes("values made in the body survive collections:")
   s := ""
   every i := 1 to 200 do s ||:= string(i % 10)
   writes(" ", *s, " ", s[1:12])
   write()

   write("calls with matching arguments:")
   L := [10, 20, 30]
   s := "abc"
   T := table(0)
   T["k"] := 7
   write("  list element ", pick(L[2]), ", field of a list ", pick(L[-1]),
         ", substring ", pick(s[2]), ", table element ", pick(T["k"]),
         ", keyword ", pick(&pos))
   f := swap2
   write("  through a variable: ", f("x", "y"), ", recursion: ", count_down(500))
   write("  a local comes back as its value: ", local_back())
   G := "g"
   global_back() := "assigned through the result"
   write("  a global comes back as a variable: ", G)
   n := 5
   &error := 1
   arg_back(n) := 6
   writes("  an argument comes back as its value: ", n, ", error ", &errornumber)
   &error := 1
   local_back() := 2
   write(", and a local: error ", &errornumber)
end
