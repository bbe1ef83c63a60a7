# Host and service lookups: gethost of a name in each family and of this
# host, getserv by name and by port, their failures and misuse, and
# sethostent and setservent.
procedure main()
   &error := -1
   h := gethost("localhost")
   write(type(h), " ", h.aliases, " ", if find("127.0.0.1", h.addresses) then "has 127.0.0.1" else h.addresses)
   # The hosts file of a test machine need not give localhost an IPv6
   # address, so the IPv6 lookup is of the address itself.
   h := gethost("::1", "ipv6") | stop("no IPv6 lookup: ", &errortext)
   write("ipv6: ", h.name, " ", h.addresses)
   h := gethost("127.0.0.1", "ip")
   write("a numeric address: ", h.name, " ", h.addresses)
   h := gethost()
   write("this host: ", if *h.aliases > 0 then "named" else "unnamed", " ",
         if *h.addresses > 0 then "with addresses" else "without")
   gethost("no-such-host.invalid") | write("an unknown host fails: ", if &errornumber ~= 0 then "with its code" else 0)
   gethost("127.0.0.1", "ipv6") | write("an IPv4 address as IPv6 fails")
   gethost(3) | write("gethost(3): ", &errornumber)
   gethost(&input) | write("gethost(&input): ", &errornumber)
   gethost("localhost", 6) | write("a family that is no string: ", &errornumber)

   s := getserv("http", "tcp")
   write(type(s), " ", s.name, " ", s.port, " ", s.proto, " ", image(s.aliases))
   write(getserv(80, "tcp").name, " ", getserv(53).name, " ", getserv("domain", "udp").port)
   write("aliases of smtp: ", getserv("smtp").aliases)
   getserv("http", "nosuchproto") | write("unknown protocol: ", &errornumber, " ", image(&errorvalue))
   getserv(80, 17) | write("protocol 17 as a name: ", &errornumber)
   getserv("nosuchservice", "tcp") | write("unknown service: ", &errornumber, " ", &errortext)
   getserv(1, "udp") | write("no service on udp port 1: ", &errornumber)
   getserv() | write("getserv() fails")
   getserv([]) | write("getserv([]): ", &errornumber)
   getserv(2 ^ 70) | write("a port beyond any integer: ", &errornumber)
   getserv("http", []) | write("a list as the protocol: ", &errornumber)

   write(image(sethostent()), " ", image(sethostent(0)), " ", image(setservent(1)))
   sethostent("x") | write("sethostent(\"x\"): ", &errornumber)
   setservent([]) | write("setservent([]): ", &errornumber)
end
