# A UDP client: each write is one datagram to the address given at open,
# and the peer's answers come back to the same socket.
procedure main(args)
   f := open("127.0.0.1:" || args[1], "nu") | stop("open: errno ", &errno)
   write(f, "ping")
   write(read(f))
   write(f, "two ", "parts")
   write(read(f))
   writes(f, "no line end")
   delay(200)
   write(image(<@ f))
   write(close(f))
end
