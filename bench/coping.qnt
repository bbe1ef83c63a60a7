# coping: co-expression ping-pong -- the main program and a co-expression
# pass a value back and forth N times, printing the same line as the peers.
procedure main(args)
   local n, v, s, p
   n := integer(args[1]) | 8000000
   p := create ponger()
   @p
   v := 1
   s := 0
   every 1 to n do {
      v := v @ p
      s := (s + v) % 1000003
   }
   write("coping ", n, " ", v, " ", s)
end

procedure ponger()
   local v
   v := @&source
   repeat v := ((v * 1103 + 7) % 1000003) @ &source
end
