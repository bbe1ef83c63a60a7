# A run-time error inside nested calls: the report, the calls from main()
# (called from start-up code, so without position) to the innermost, each
# with the images of its arguments, and the offending expression.
record point(x, y)

procedure add(x, y)
   return x + y
end

procedure middle(p, s, L)
   return add("abc", p.x)
end

procedure countdown(n, p)
   if n > 0 then return countdown(n - 1, p)
   return middle(p, "a string longer than sixteen", [1, 2, 3, 4, 5, 6, 7])
end

procedure main()
   write("before the error")
   countdown(2, point(1, 2))
   write("not reached")
end
