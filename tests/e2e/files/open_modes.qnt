# open: what the mode letters decide (reading, writing, creating,
# appending), the errors of bad letters and combinations, and the failures
# of names the system refuses.
procedure try(name, mode)
   local f
   &error := -1
   errorclear()
   if f := open(name, mode) then {
      write(image(mode), ": ", image(f))
      return f
   }
   if &error ~= -1 then write(image(mode), ": run-time error ", &errornumber)
   else if &errornumber ~= 0 then write(image(mode), ": fails, ", &errornumber, " ", &errortext)
   else write(image(mode), ": fails, errno ", &errno)
   &error := 0
end

procedure content(name)
   local f, s
   f := open(name) | return "(none)"
   s := reads(f, -1) | ""
   close(f)
   return image(s)
end

procedure main()
   f := open("data", "w"); writes(f, "one\ntwo\n"); close(f)

   # No mode and the empty mode read; "rub" reads and writes without
   # truncating.
   write(read(try("data")))
   write(read(try("data", "")))
   f := try("data", "rub")
   write(read(f))
   seek(f, 0); writes(f, "three\n"); close(f)
   write(content("data"))
   # Writing truncates, appending keeps, "c" creates.
   f := try("data", "a"); write(f, "four"); close(f)
   write(content("data"))
   f := try("new", "c"); write(f, "x"); close(f)
   write(content("new"))
   # A missing file: read-write fails with &errno, write alone creates it.
   try("missing", "rw")
   write(content("missing"))
   close(try("missing", "w"))
   write(content("missing"))
   # A file open for reading only cannot be written, and the reverse.
   f := try("data", "r")
   &error := -1; write(f, "x") | write("write: ", &errornumber, " ", image(&errorvalue)); &error := 0
   close(f)
   f := try("data", "w")
   &error := -1; read(f) | write("read: ", &errornumber, " ", image(&errorvalue)); &error := 0
   close(f)

   # Bad letters and combinations.
   every try("data", "q" | "pu" | "ln" | "v" | "rQ")
   every try("data", "R" | "W")
   # Names the system refuses.
   try("da\0ta", "r")
   try("nomatch*.zzz", "r")
   try("adir", "w")
   try("adir/missing", "r")
   # A name from the home directory (HOME is set by the command).
   write(read(open("~/in.txt")))
end
