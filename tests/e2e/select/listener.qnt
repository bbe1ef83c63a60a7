# select on a listener: when a client connects, the listener file itself
# becomes the connection, ready to read and write.
procedure main(args)
   l := open("127.0.0.1:" || args[1], "nl") | stop("no listener: ", &errortext)
   f := open("ready", "w"); close(f)
   r := select(l, 5000) | stop("select failed")
   write("ready files: ", *r)
   write("the listener itself: ", if r[1] === l then "yes" else "no")
   write("read: ", read(l))
   write(l, "bye")
   close(l)
end
