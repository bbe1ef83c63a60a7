# fibwin: the fib workload with a window open, so that the interpreter's
# poll of the window system is paid all along; compare with fib.  Run it
# with DISPLAY set (an X server, Xvfb will do) or on the null back end.
procedure fib(n)
   if n < 2 then return n
   return fib(n - 1) + fib(n - 2)
end

procedure main(args)
   local n, w
   n := integer(args[1]) | 35
   w := open("fibwin", "g") | stop("no window: ", &errornumber)
   write("fibwin ", n, " ", fib(n))
   close(w)
end
