# The trace lines of calls, returns, failures, suspensions and resumptions,
# indented by the caller's level; &trace counts down to 0, or without end
# when negative.
procedure fact(n)
   if n <= 1 then return 1
   return n * fact(n - 1)
end

procedure gen(a, b)
   suspend a to b
end

procedure nothing()
   fail
end

procedure outer()
   every write("gen: ", gen(1, 2))
   return nothing() | "no result"
end

procedure main()
   &trace := -1
   write("fact: ", fact(3))
   write("outer: ", outer())
   write("&trace after tracing without end: ", &trace)
   &trace := 2
   fact(5)
   write("&trace after two lines: ", &trace)
   &trace := 0
   fact(2)
end
