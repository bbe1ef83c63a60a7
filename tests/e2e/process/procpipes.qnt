# Process pipes: a program started without a shell, its input on one pipe
# and its output and error merged on the other.

procedure children()
   local f, line, n
   n := 0
   f := open("/proc/" || getpid() || "/task/" || getpid() || "/children") | return 0
   line := read(f) | ""
   close(f)
   line ? while tab(upto(&digits)) do { tab(many(&digits)); n +:= 1 }
   return n
end

procedure main()
   f := open("cat", "prw") | stop("cannot start cat")
   write(f, "an echoed line")
   write("cat: ", read(f))
   writes(f, "raw bytes\n")
   write("reads: ", image(reads(f, 100)))
   write("close: ", close(f), ", children left: ", children())
   write("closed twice: ", type(close(f)))

   # The words keep their quotes' blanks and lose the quotes; a ";" is an
   # argument like any other, since no shell sees the line.
   f := open("printf \"%s|\" \"a b\" c ;", "pb")
   write("printf: ", read(f))
   close(f)

   f := open("sh -c \"echo to-out; echo to-err >&2\"", "prw")
   every write("merged: ", !f)
   close(f)

   f := open("cat", "prw")
   &error := 2
   write("reads 0: ", image(reads(f, 0))) | write("reads 0: error ", &errornumber)
   write("reads -1: ", image(reads(f, -1))) | write("reads -1: error ", &errornumber)
   write("close: ", close(f))
end
