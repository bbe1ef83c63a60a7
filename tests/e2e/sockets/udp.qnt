# A UDP client: each write is one datagram to the address given at open,
# and the peer's answers come back to the same socket; a datagram server
# receives what send sends, through receive and <@.
procedure main(args)
   f := open("127.0.0.1:" || args[1], "nu") | stop("open: errno ", &errno)
   write(f, "ping")
   write(read(f))
   write(f, "two ", "parts")
   write(read(f))
   # A datagram longer than a read's buffer, of several lines, is read
   # whole, line by line.
   writes(f, "line 1\nline 2\n" || repl("x", 1200) || "\n")
   write(read(f))
   write(read(f))
   write(*read(f), " bytes of x")
   writes(f, "no line end")
   delay(200)
   write(image(<@ f))
   write(close(f))

   # A datagram server gets what send gives an address; an empty host is
   # this machine.  The server has no destination of its own to write to.
   s := open("127.0.0.1:" || args[2], "nua") | stop("server: errno ", &errno)
   send("127.0.0.1:" || args[2], "by send") | stop("send: errno ", &errno)
   send(":" || args[2], "to localhost") | stop("send: errno ", &errno)
   r := receive(s, 1000) | stop("receive: errno ", &errno)
   write(image(r.msg), " from ", r.saddr, ", port ", type(r.sport), ", ", r.type, ", dport ", image(r.dport))
   write(if r.addr == r.saddr || ":" || r.sport then "addr is saddr:sport" else r.addr)
   write(image(receive(s).msg))
   errorclear()
   receive(s, 0) | write("receive(s, 0) with nothing there: fails, errno ", &errno)
   send("127.0.0.1:" || args[2], "seen by <@") | stop("send: errno ", &errno)
   delay(200)
   write(image(<@ s))
   write(s, "back") | write("server write: fails, errno ", &errno)
   # A thread blocked in receive lets the main thread collect meanwhile.
   t := spawn(create write("thread received: ", receive(s).msg))
   delay(300)
   n := &collections
   every 1 to 3 do collect()
   if &collections - n >= 3 then write("collected while a thread waits in receive")
   send("127.0.0.1:" || args[2], "wake up") | stop("send: errno ", &errno)
   wait(t)
   close(s)
   # A stream socket has no datagrams.
   l := open("127.0.0.1:" || args[2], "nl") | stop("listener: errno ", &errno)
   &error := -1
   receive(l)
   write("receive on a stream socket: run-time error ", &errornumber)
   close(l)
end
