# The pieces of one write go out together even when threads write to the
# same standard file at once: every line of the output is one whole call.
procedure writer(s, n)
   every 1 to n do write(s, s, s)
end

procedure main(args)
   local n, A, B
   n := integer(args[1]) | 20000
   A := spawn(create writer(repl("a", 40), n))
   B := spawn(create writer(repl("b", 40), n))
   wait(A)
   wait(B)
end
