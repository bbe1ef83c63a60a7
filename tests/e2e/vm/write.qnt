# write, writes and stop: file arguments switch the output, each file's
# output ends with a line end (write) or not (writes), the result is the
# last argument, and stop ends the program with status 1.
procedure main()
   write()
   write("no arguments wrote an empty line; &null writes nothing: [", &null, "]")
   write("numbers: ", 12, " ", 2.5, " ", 1.0e20, " csets: ", &digits)
   x := write("the result is the last argument: ", "last")
   write(x)
   writes("writes ", "adds ")
   writes("no line end")
   write()
   write(&errout, "to &errout ", "through a file argument")
   write("to &output, ", &errout, "then &errout", &output, "and back")
   write(&output)
   writes(&errout, "writes to &errout", &output, "; writes to &output")
   write()
   write("a list is not a string:")
   write([1, 2])
end
