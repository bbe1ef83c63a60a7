# stop cannot end its message on a socket that refuses it: a datagram
# server socket has nowhere to send, and the program ends at once.
procedure main(args)
   s := open("127.0.0.1:" || args[1], "nua") | stop("server: errno ", &errno)
   stop(s, "last words")
end
