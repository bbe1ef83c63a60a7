# Tracing from the start: the translator's -t, and TRACE in the environment
# (a count, or negative for no end).  The call of main comes from start-up
# code, outside the program, and has no position.
procedure p(x)
   return x + 1
end

procedure main()
   write(p(1), " &trace: ", &trace)
end
