# Stream servers and listeners: a server open waits for a client and gives
# the connection, the next open of the same address accepts on the same
# listening socket; listener files share one socket until the last closes;
# a close while another thread accepts on it leaves the socket open until
# that accept returns.  Threads blocked in accept and in read on a socket
# are outside the running count: the main thread collects meanwhile.

# A client that tries again while the server is not listening yet.
procedure connect(addr)
   local f
   every 1 to 200 do {
      if f := open(addr, "n") then return f
      if &errno ~= 111 then stop("connect: errno ", &errno)
      delay(25)
   }
   stop("connect: nobody listens on ", addr)
end

procedure collected_meanwhile(who)
   n := &collections
   every 1 to 3 do collect()
   if &collections - n >= 3 then write("collected while ", who)
end

procedure server(addr)
   f := open(addr, "na") | stop("server: errno ", &errno)
   write("server got: ", read(f))
   write(f, "reply")
   close(f)
   g := open(addr, "na") | stop("second server: errno ", &errno)
   write("second server got: ", read(g))
   # Blocked in read until the client speaks.
   write("server read: ", read(g))
   close(g)
end

procedure acceptor(addr)
   f := open(addr, "na") | stop("acceptor: errno ", &errno)
   write("acceptor got: ", read(f))
   close(f)
end

procedure refused(addr)
   errorclear()
   if c := open(addr, "n") then { close(c); return "still accepting" }
   return "refused, errno " || &errno
end

procedure main(args)
   a1 := "127.0.0.1:" || args[1]
   a2 := "127.0.0.1:" || args[2]
   a3 := "127.0.0.1:" || args[3]

   t := spawn(create server(a1))
   c := connect(a1)
   write(c, "first client")
   write("client got: ", read(c))
   close(c)
   c := connect(a1)
   write(c, "second client")
   delay(300)
   collected_meanwhile("the server waits in read")
   write(c, "more")
   wait(t)
   close(c)
   # The stream server's listening socket stays open and registered.
   write("after the servers: ", refused(a1))

   # Two listeners share one socket: closing the first keeps it listening.
   l1 := open(a2, "nl") | stop("listener: errno ", &errno)
   l2 := open(a2, "nl") | stop("listener: errno ", &errno)
   write(image(l1), " ", image(l2))
   close(l1)
   c := connect(a2)
   s := open(a2, "na") | stop("accept on the listener: errno ", &errno)
   write(c, "via the shared socket")
   write("accepted: ", read(s))
   close(s)
   close(c)
   close(l2)
   write("after the last listener closed: ", refused(a2))

   # A close while another thread waits in accept on the socket.
   l := open(a3, "nl") | stop("listener: errno ", &errno)
   t := spawn(create acceptor(a3))
   delay(1000)
   collected_meanwhile("the acceptor waits in accept")
   close(l)
   c := connect(a3)
   write(c, "late client")
   wait(t)
   close(c)
   write("after the accept returned: ", refused(a3))
end
