# One program, run every way a user can start it.
procedure main(args)
   write("Hello, world!")
   write("arguments: ", args[1], " ", args[2])
end
