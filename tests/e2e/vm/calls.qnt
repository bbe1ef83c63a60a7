# Invocation: argument adjustment, list parameters, mutual evaluation,
# string invocation, apply, recursion and failure.
procedure two(a, b)
   write("  a=", a, " b=", b)
   return a
end

procedure rest(a, r[])
   writes("  a=", a, " r=[")
   writes ! r
   write("]")
   return r
end

procedure fact(n)
   if n <= 1 then return 1
   return n * fact(n - 1)
end

procedure none()
end

procedure fails()
   fail
end

procedure fail_in_loop()
   every i := 1 to 3 do if i = 2 then fail
   return "not reached"
end

procedure main()
   write("extra arguments are dropped, missing ones are &null:")
   two(1, 2, 3)
   two(4)
   two()
   write("a last list parameter takes the rest:")
   rest(1, 2, 3)
   rest(5)
   rest()
   write("the result of a call:")
   write("  ", two(7, 8))
   write("  fact(20) = ", fact(20))
   write("  none() ", if none() then "succeeded" else "failed")
   write("  fails() ", if fails() then "succeeded" else "failed")
   write("  fail_in_loop() ", if fail_in_loop() then "succeeded" else "failed")
   write("an integer selects an argument:")
   write("  ", 2(10, 20, 30), " ", 3(10, 20, 30), " ", (10, 20, 30), " ", "1"(10, 20))
   write("  ", 0(10, 20, 30) | "0 fails", " ", 4(10, 20, 30) | "4 fails")
   write("a string names what to call:")
   "write"("  called through its name")
   "two"("  x", "y")
   write("  ", "fact"(5))
   write("apply passes a list's elements as the arguments:")
   two ! [5, 6, 7]
   write ! ["  ", "a", "b", "c"]
   write ! []
end
