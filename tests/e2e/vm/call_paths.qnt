# What the loop decides for itself in a call, a return and an if's test of
# two operands: each site runs more than once (the later runs take the
# fused forms), with results that are values, variables inside and outside
# the frame, list elements and table elements; tests on small integers,
# reals, strings that convert and large integers, under a generator and in
# a loop whose test fails back to the loop's start; and &level through a
# recursion.  The last run ends in an error three calls deep, with its
# traceback.
global G

procedure glob()
   return G
end

procedure loc()
   local x
   x := 7
   return x
end

procedure arg(a)
   return a
end

procedure elem(L, i)
   return L[i]
end

procedure depth(n)
   if n = 0 then return &level
   return depth(n - 1)
end

procedure classify(x)
   if x < 2 then return "small"
   if x > 1000000000000000000000 then return "huge"
   return "other"
end

procedure boom(n, x)
   if n = 0 then return x + 1
   return boom(n - 1, x)
end

procedure main()
   local L, T, i, n, big
   every 1 to 2 do {
      G := 1
      glob() := 5
      write("global by return: ", G)
      write("local by return: ", loc())
      write("argument by return: ", arg(3), " ", arg("s"))
      L := [10, 20, 30]
      elem(L, 2) := 99
      write("element by return: ", L[1], " ", L[2], " ", L[3])
      T := table(0)
      T["k"] := 4
      write("table element as argument: ", arg(T["k"]), " ", arg(T["none"]))
      write("&level: ", depth(0), " ", depth(5))
      big := 10 ^ 30
      every i := 0 | 1.5 | 3 | "1" | "2.5" | -big | big do
         writes(image(i), ":", classify(i), " ")
      write()
      n := 0
      every i := 1 to 5 do if i < 3 then n +:= 1 else n +:= 10
      write("under a generator: ", n)
      i := 0
      repeat { i +:= 1; if i > 3 then break }
      write("loop: ", i)
   }
   write(boom(2, 1))
   write(boom(3, "x"))
end
