# Deep recursion inside a co-expression: plain recursion fills the
# evaluation stack (error 301); recursion through a suspended operator
# nests the interpreter on the co-expression's own native stack (error 308).
# Neither can be converted to failure: the program has lost its place.
procedure deep(n)
   return deep(n + 1)
end

procedure nested(n)
   every !"a" do nested(n + 1)
end

procedure main(args)
   &error := -1
   c := create (if args[1] == "native" then nested(1) else deep(1))
   write("activating")
   @c
   write("not reached")
end
