# Trace lines of transfers between co-expressions: activation with the
# value sent, return with the value produced, failure; each names the
# procedure running where control leaves.
procedure produce(x)
   C := create (x to x + 1)
   &trace := -1
   write(@C)
   write(5 @ C)
   @C
   &trace := 0
end

procedure main()
   produce(1)
end
