# Errors of the co-expression operations, converted to failure by &error,
# then one that ends the program.
procedure main()
   c := create 1
   &error := -1
   every e := ![["5 @ 3", 5, 3], ["@ a string", &null, "abc"]] do {
      e[2] @ e[3]
      write(e[1], ": ", &errornumber)
   }
   ^&main | write("^&main: ", &errornumber)
   ^4 | write("^4: ", &errornumber)
   !c | write("!c: ", &errornumber)
   &error := 0
   write("unconverted:")
   @[c]
end
