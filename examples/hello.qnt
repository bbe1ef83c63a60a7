# The first program.
procedure main()
   write("Hello, world!")
end
