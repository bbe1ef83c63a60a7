# Socket attributes: set at open and by Attrib, read by subscript, listed by
# key and by the subscript "*"; the texts open refuses, and the run-time
# errors of Attrib and the subscript.
procedure show(f, name)
   &error := -1
   errorclear()
   v := f[name] | "fails"
   if &error = -1 then write(name, ": ", if v === "fails" then v else image(v))
   else write(name, ": run-time error ", &errornumber, " ", image(&errorvalue))
   &error := 0
end

procedure main(args)
   addr := "127.0.0.1:" || args[1]
   f := open(addr, "nu", "reuseaddr=yes", "ttl=5", "rcvbuf=65536", "reuseport=yes") |
      stop("open: errno ", &errno, " ", &errornumber)
   every show(f, "ttl" | "reuseaddr" | "reuseport" | "broadcast" | "groups" | "proto" | "nosuch")
   # The system doubles a buffer size for its own bookkeeping.
   write("rcvbuf: ", if f["rcvbuf"] >= 65536 then "at least 65536" else f["rcvbuf"])
   every writes(key(f), " "); write()
   t := f["*"]
   every p := !sort(t) do if p[1] ~== "rcvbuf" & p[1] ~== "sndbuf" then writes(p[1], "=", image(p[2]), " ")
   write()

   # Attrib sets, then produces each value.
   every write("Attrib: ", image(Attrib(f, "ttl=7", "broadcast=yes", "mcastloop=no")))
   every show(f, "ttl" | "broadcast")
   &error := -1
   Attrib(f, "ttl=8", "nodelay=1")
   write("Attrib with a bad name: run-time error ", &errornumber, " ", type(&errorvalue), " ",
         image(&errorvalue[1]), " ", image(&errorvalue[2]))
   errorclear()
   Attrib(f, "pktinfo=yes") | write("Attrib pktinfo: fails, errno ", &errno)
   &error := 0
   close(f)

   # Texts that are not attributes: open fails with 1310 and the text.
   every a := "nodelay" | "=x" | "x=" | "ab" | "nodelay=1" | "broadcast=true" | repl("x", 256) do {
      errorclear()
      if g := open(addr, "nu", a) then { write(image(a), ": opened"); close(g) }
      else write(image(a[1:20]) | image(a), ": fails, ", &errornumber, " ", image(&errorvalue[1:20]) | image(&errorvalue))
   }
   # A system refusal is &errno.
   errorclear()
   open(addr, "nu", "pktinfo=yes") | write("pktinfo: fails, errno ", &errno)
   # A timeout first is passed over by the attributes of a client.
   g := open(addr, "n", 1000, "ttl=9") | stop("tcp: errno ", &errno)
   show(g, "ttl")
   every writes(key(g), " "); write()
   close(g)
end
