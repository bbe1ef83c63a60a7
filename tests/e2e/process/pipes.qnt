# Command pipes run a line through the shell and answer its exit status at
# close; process pipes start a program without a shell, words split from
# the line, with its output and error merged, and close reaps it.

procedure main()
   f := open("sh -c 'echo hi; exit 3'", "p") | stop("cannot open the pipe")
   write("read: ", read(f))
   write("read at the end fails: ", (read(f) & "no") | "yes")
   write("close: ", close(f))
   write("closed twice: ", type(close(f)))

   every cmd := "true" | "nosuchcommand-xyz" | "sh -c 'exit 2'" do
      (open(cmd, "p") & write(cmd, ": opened")) | write(cmd, ": ", &errornumber, " ", &errortext)

   f := open("sort", "pw")
   every write(f, "pear" | "apple" | "fig")
   write("sort closed: ", close(f))

   f := open("seq 1 2000", "p")
   n := 0
   every n +:= !f
   write("sum through !f: ", n, " status ", close(f))

   # The reader has gone: the write fails with an error, and no signal ends
   # the program.
   f := open("true", "pw")
   every 1 to 400 do {
      write(f, "into nothing")
      delay(25)
   }
   write("the reader never went")
end
