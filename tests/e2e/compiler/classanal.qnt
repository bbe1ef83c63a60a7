# The main program of the class-analysis test: the library files it
# reaches are written by classanal.cmd beside the bundle that names them.
procedure main()
   write("a1(2) = ", a1(2))
end
