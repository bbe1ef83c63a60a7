# Multicast on loopback: a datagram server joins its group (any-source, or
# from one source with "source@group"), a client sends to the group and the
# server reads it; the server's groups attribute lists what it joined and
# "leave=" ends a membership.  Also a raw socket, which needs the rights
# the namespace gives.
procedure groups(f)
   local s
   s := ""
   every s ||:= " " || !f["groups"]
   return if *s = 0 then "(none)" else s[2:0]
end

procedure main(args)
   addr := "239.1.2.3:" || args[1]
   s := open(addr, "nua") | stop("server: errno ", &errno)
   write("groups: ", groups(s))
   c := open(addr, "nu") | stop("client: errno ", &errno)
   write("client sends on ", c["iface"])
   write(c, "hello")
   write("server got: ", read(s))
   every write("Attrib: ", Attrib(s, "join=239.1.2.9", "join=239.1.2.9"))
   write("groups: ", groups(s))
   every write("Attrib: ", Attrib(s, "leave=239.1.2.3"))
   write("groups: ", groups(s))
   # Leaving a group never joined changes nothing and does not fail.
   every write("Attrib: ", Attrib(s, "leave=239.1.2.7"))
   write("groups: ", groups(s))
   close(c)
   close(s)

   # Source-specific: only datagrams from 127.0.0.1.
   addr := "239.1.2.4:" || args[2]
   s := open("127.0.0.1@" || addr, "nua") | stop("server: errno ", &errno)
   write("groups: ", groups(s))
   c := open(addr, "nu") | stop("client: errno ", &errno)
   write(c, "from the source")
   write("server got: ", read(s))
   close(c)
   close(s)

   # A raw socket (allowed here: the namespace is the test's own) keeps
   # the protocol it was opened with; a whole address is its host.
   r := open("127.0.0.1", "nr", "proto=ICMP") | stop("raw: errno ", &errno)
   write("raw proto: ", r["proto"])
   every writes(key(r), " "); write()
   close(r)
end
