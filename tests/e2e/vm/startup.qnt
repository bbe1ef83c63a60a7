# Prints its first two arguments; the .cmd starts it in many ways.
procedure main(args)
   write("main got: ", args[1], " ", args[2])
end
