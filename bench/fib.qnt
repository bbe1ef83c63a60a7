# fib: recursive procedure calls and small-integer arithmetic -- the work of
# the Python and Lua peers of this benchmark, printing the same line.
procedure fib(n)
   if n < 2 then return n
   return fib(n - 1) + fib(n - 2)
end

procedure main(args)
   local n
   n := integer(args[1]) | 35
   write("fib ", n, " ", fib(n))
end
