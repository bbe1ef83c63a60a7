# keyword("line") and keyword("file") follow the program as &line and
# &file do: at each level of the call chain, in a co-expression that waits
# in another procedure, and back in the co-expression that activated it.
procedure waits()
   @&source
   write("back in waits: ", keyword("line"), " = ", &line)
   @&source
end

procedure inner()
   write("inner: ", keyword("line"), " = ", &line, ", ", keyword("file"), " = ", &file)
   write("its caller at ", keyword("line", &null, 1), ", main at ", keyword("line", &null, 2),
         " in ", keyword("file", &null, 2))
   keyword("line", &null, 3) | write("no level 3: fails")
   keyword("file", &null, 3) | write("no file at level 3: fails")
end

procedure outer()
   inner()
end

procedure main()
   outer()
   C := create waits()
   @C
   write("C waits at ", keyword("line", C), " in ", keyword("file", C))
   write("main again: ", keyword("line"), " = ", &line)
   @C
   write("and again: ", keyword("line"), " = ", &line)
end
