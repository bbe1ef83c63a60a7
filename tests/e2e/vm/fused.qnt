# Sums and comparisons of two simple operands (a local, an argument, a
# global or static, an integer literal), the sequences the loop runs as one
# instruction once it has run them, behave as their instructions do: each
# site runs twice or more, so the later runs take the fused form, with
# values that are small integers, large ones, reals, strings that convert,
# values that do not (errors turned into failure, their number, value and
# text), failure and resumption into the sequence, and &trace.  The last
# run ends in an error inside such a sequence, with its traceback.
global G

procedure add(a, b)
   local s
   s := a + b
   return s
end

procedure sums(a)
   local b
   static t
   initial t := 5
   b := 3
   return [a + 1, a + b, a - b, a + G, a + t, b - 2, (a < 7) | "no", (a = b) | "no",
           (a ~= b) | "no", (a >= t) | "no", (t <= a) | "no", (G > a) | "no"]
end

procedure show(L)
   local s, x
   s := ""
   every x := !L do s ||:= " " || image(x)
   return s
end

procedure probe(a)
   local b
   b := 1
   return (a + b) | "failed"
end

procedure fib(n)
   if n < 2 then return n
   return fib(n - 1) + fib(n - 2)
end

procedure deep(n)
   local k
   k := n
   if k > 0 then return deep(k - 1)
   return k + "nine"
end

procedure main()
   local i, j, x
   G := 10
   every i := 1 to 3 do write("small:", show(sums(i)))
   every x := 4611686018427387904 | 9223372036854775807 | -9223372036854775807 - 1 do
      write("large:", show(sums(x)))
   every x := 2.5 | "7" | " 12 " do write("convert:", show(sums(x)))
   &error := -1
   every x := "abc" | &null | [] | 8 do {
      write("probe ", image(x), ": ", image(probe(x)))
      if &errornumber then {
         write("   error ", &errornumber, " ", image(&errorvalue), " ", &errortext)
         errorclear()
         }
      }
   &error := 0
   # Failure of a comparison, and resumption of the generators before it.
   every i := 1 to 6 do if i < 3 | i > 4 then writes(" ", i)
   write()
   every (i := 1 to 3) & (j := 1 to 3) & i + j = 4 do writes(" ", i, "+", j)
   write()
   every write("limit ", (i := 1 to 10) + 100) \ 2
   write("fib ", fib(15))
   write("add ", add(1, 2), " ", add(2, 3), " ", add(2.5, 1), " ", add(9223372036854775807, 1))
   &trace := -1
   add(4, 5)
   add(4, 6)
   fib(2)
   &trace := 0
   deep(3)
   write("not reached")
end
