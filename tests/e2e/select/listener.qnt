# select on a listener: while no client connects it is not ready, so a
# process pipe that writes late wins over it; when a client connects, the
# listener file itself becomes the connection, ready to read and write.
procedure main(args)
   l := open("127.0.0.1:" || args[1], "nl") | stop("no listener: ", &errortext)
   p := open("sh -c \"sleep 0.2; echo late\"", "prw") | stop("no pipe: ", &errortext)
   r := select(l, p, 3000) | stop("select failed")
   write("beside an idle listener: ", *r, " ready, ", if r[1] === p then "the pipe" else "the listener")
   write("the pipe says: ", read(p))
   close(p)
   f := open("ready", "w"); close(f)
   r := select(l, 5000) | stop("select failed")
   write("ready files: ", *r)
   write("the listener itself: ", if r[1] === l then "yes" else "no")
   write("read: ", read(l))
   write(l, "bye")
   close(l)
end
