# The monitored program: calls, returns, failure, suspension, allocation
# and assignment on lines of their own.
procedure main()
   local x, L, s
   x := 1
   L := [x, "ab"]
   every x := gen(2)
   sq(3)
   nothing() | (s := "ab" || "cd")
   write("target done")
end

procedure gen(n)
   suspend 1 to n
end

procedure sq(y)
   return y * y
end

procedure nothing()
   fail
end
