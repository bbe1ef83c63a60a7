# Directories list their entries, wildcard listings the matching names;
# gzip files written with "z" read back with "z" and by another program.
procedure sorted_lines(f)
   local L
   L := []
   every put(L, !f)
   return sort(L)
end

procedure show(label, L)
   writes(label, ":")
   every writes(" ", !L)
   write()
end

procedure main()
   &error := -1
   d := open("dir")
   show("dir", sorted_lines(d))
   read(d) | write("dir at its end fails, errno ", &errno)
   seek(d, 1) | write("seek(dir): ", &errornumber)
   where(d) | write("where(dir): ", &errornumber)
   write(image(close(d)))
   d := open("dir", "r")
   write("reads(dir, 1) is one character: ", *reads(d, 1))
   close(d)

   show("dir/*.txt", sorted_lines(open("dir/*.txt")))
   show("dir/?.txt", sorted_lines(open("dir/?.txt")))
   show("dir/*", sorted_lines(open("dir/*")))
   L := open("dir/*.txt")
   write(image(L))
   close(L)

   f := open("out.gz", "wz")
   write(f, "first line", " of gzip")
   writes(f, "second")
   where(f) | write("where(gz): ", &errornumber)
   write(close(f))
   f := open("out.gz", "rz")
   while write("gz: ", read(f))
   seek(f, 7)
   write(image(reads(f, 4)))
   seek(f, 1)
   write(image(reads(f, 100)))
   close(f)
end
