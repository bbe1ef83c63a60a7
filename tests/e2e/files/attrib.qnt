# Attrib: a thread's queue limits, a list's size and limit, a stream's
# binary bit and the errors of each form.  With the argument "tty" it puts
# the terminal on standard input into raw mode.
procedure err(label)
   write(label, ": ", &errornumber, " ", image(&errorvalue) | "(no value)")
   &error := -1
end

procedure main(args)
   if args[1] == "tty" then {
      every write(Attrib(&input, "tty=raw"))
      write("line: ", read())
      return
   }
   &error := -1
   write(Attrib(1004))
   write(Attrib(1002))
   Attrib(1002, 5) | err("Attrib(1002, 5)")
   write(Attrib(1004, 2000), " ", Attrib(1004))
   L := [1, 2, 3]
   write(Attrib(L, 1010), " ", Attrib(L, 1011, 7), " ", Attrib(L, 1011))
   Attrib(L, 1010, 5) | err("Attrib(L, 1010, 5)")
   Attrib() | err("Attrib()")
   Attrib(L) | err("Attrib(L)")
   Attrib(1999) | err("Attrib(1999)")
   Attrib(1004, 5, 1005) | err("Attrib(1004, 5, 1005)")
   t := spawn(create 1)
   Attrib(t) | write("Attrib(t): ", &errornumber, " ", type(&errorvalue))
   write(Attrib(t, 1005, 3, 1004, 9), " ", Attrib(t, 1004), " ", Attrib(t, 1005))
   wait(t)

   f := open("crlf.txt", "w"); writes(f, "a\r\nb\r\n"); close(f)
   f := open("crlf.txt")
   every writes(" ", Attrib(f, "binary=yes", &null, "binary=no", "binary=yes")); write()
   write(image(read(f)))
   every Attrib(f, "binary=no")
   write(image(read(f)))
   Attrib(f, "color=red") | err("Attrib(f, color=red)")
   Attrib(f) | err("Attrib(f)")
   every Attrib(f, "binary=yes", "color") | err("Attrib(f, binary=yes, color)")
   every Attrib(f, "binary=maybe") | err("Attrib(f, binary=maybe)")
   every Attrib(f, "tty=raw") | write("tty=raw on a disk file fails")
   close(f)
   Attrib(f, "binary=yes") | err("Attrib(closed)")
end
