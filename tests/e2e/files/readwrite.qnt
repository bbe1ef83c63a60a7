# Writing and reading back a disk file: lines, bytes, positions, line ends,
# the errors of files opened the wrong way, and !f.
procedure err(label, expr)
   write(label, ": ", &errornumber, " ", image(&errorvalue))
   &error := -1
end

procedure main()
   &error := -1
   f := open("t.txt", "w")
   write(f, "alpha", "beta")
   writes(f, "gamma")
   close(f)
   f := open("t.txt")
   write(where(f))
   while write(read(f))
   write(where(f))
   seek(f, -5)
   write(reads(f, 5))
   seek(f, 1)
   write(image(reads(f, -1)))
   reads(f, -1) | write("reads at the end fails")
   close(f)

   # reads(f, -1) only on a file read and nothing else; 0 bytes never.
   f := open("t.txt", "rw")
   reads(f, -1) | err("reads(rw, -1)")
   reads(f, 0) | err("reads(rw, 0)")
   close(f)
   f := open("t.txt")
   reads(f, 0) | err("reads(r, 0)")
   write(f, "x") | err("write(r)")
   close(f)
   f := open("t.txt", "a")
   read(f) | err("read(a)")
   reads(f) | err("reads(a)")
   close(f)
   read(f) | err("read(closed)")
   write(image(close(f)))
   d := open("t.dbm", "d")
   read(d) | err("read(dbm)")
   write(d, "x") | err("write(dbm)")
   close(d)

   # Line ends: LF, CR LF and a lone CR each end a line; with "u" only LF
   # does, and the CR stays.  A last line needs no line end.
   f := open("ends.txt", "w")
   writes(f, "a\r\nb\rc\n\nd")
   close(f)
   every (m := "r" | "ru") do {
      f := open("ends.txt", m)
      writes(m, ":")
      while writes(" ", image(read(f)))
      write()
      close(f)
   }
   # A long line arrives whole.
   f := open("long.txt", "w")
   write(f, repl("0123456789", 200))
   write(f, "next")
   close(f)
   f := open("long.txt")
   write(*read(f), " ", read(f))
   close(f)
   # reads moves bytes as stored.
   f := open("ends.txt")
   write(image(reads(f, 4)), " ", where(f))
   close(f)

   # !f generates the lines; display writes to any file open for writing.
   every write("! ", !open("t.txt"))
   f := open("vars.txt", "w")
   local_value := 42
   display(1, f)
   close(f)
   f := open("vars.txt")
   while line := read(f) do if find("local_value", line) then write(line)
   close(f)
end
