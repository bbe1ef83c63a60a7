# A TCP client against the peer: lines both ways (one sent in two pieces),
# reads of n bytes, everything waiting at once, a peer that ends early, the
# messaging operators on a socket, and writes after the peer has gone.
procedure conn(port, what)
   f := open("127.0.0.1:" || port, "n") | stop("cannot connect: ", &errno)
   write(f, what)
   return f
end

procedure main(args)
   port := args[1]

   f := conn(port, "ECHO")
   write(f, "one line")
   write(read(f))
   # The image names the peer after the address given to open.
   write(image(f))
   writes(f, "0123456789abcdef\n")
   write(reads(f, 10))
   write(read(f))
   "sent by @>\n" @> f
   "and a line by @>>" @>> f
   write(<<@ f)
   write(<<@ f)
   # A socket has no position; flush leaves it alone.
   seek(f, 1) | write("seek fails, ", &errornumber)
   where(f) | write("where fails, ", &errornumber)
   write(if flush(f) === f then "flush gives the file" else "flush?")
   write(close(f))
   write(image(close(f)))

   f := conn(port, "SPLIT")
   write(read(f))
   close(f)

   # 4000 bytes waiting: <@ takes them all, over several chunks.
   f := conn(port, "BULK 4000")
   delay(300)
   s := <@ f
   write(*s, " bytes, all x: ", if s == repl("x", 4000) then "yes" else "no")
   close(f)

   # Two bytes and the end: read gives them, then fails.
   f := conn(port, "TWO")
   write(image(read(f)))
   write(image(read(f)) | "read fails at the end")
   close(f)
   f := conn(port, "TWO")
   write(image(reads(f, 10)))
   write(image(reads(f, 10)) | "reads fails at the end")
   close(f)

   # reads(f, -1) takes everything up to the end; !f generates lines.
   f := conn(port, "TWO")
   write(image(reads(f, -1)))
   close(f)
   f := conn(port, "SEND first line")
   every write("!f: ", !f) \ 1
   close(f)
   f := conn(port, "TWO")
   every write("!f: ", !f)
   close(f)

   # Writing to a peer that has closed fails with EPIPE; the program goes on.
   f := conn(port, "CLOSE")
   delay(200)
   every 1 to 50 do {
      write(f, "anyone?") | break write("write fails, errno ", &errno)
      delay(20)
   }
   close(f)
   write("still running")
end
