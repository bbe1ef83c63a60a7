# Outgoing mail through a peer on port 25 of a private network: the
# envelope, the header, a body whose "." lines are doubled and whose line
# ends go out as CR LF, the final multi-line reply; then the settings that
# are missing or wrong, a refused connection and a host nobody knows.
procedure main(args)
   &error := 1
   case args[1] of {
      "send": {
         f := open("mailto:you@example.net", "m", "Subject: test") | stop("open: ", &errortext)
         write(f, "Hello")
         write(f, ".")
         write(f, "..x")
         # The final reply ends the message; its two lines are one reply.
         write(f["code"], " ", image(f["message"]))
         write(image(f))
         write("close: ", close(f))
      }
      "unknownhost": {
         open("http://no-such-host.invalid/", "m") | write("unknown host: ", &errornumber, " ", &errortext)
         open("finger://no-such-host.invalid/bob", "m") | write("unknown host: ", &errornumber)
      }
      "refused":
         open("mailto:you@example.net", "m") | write("refused: ", &errornumber, " ", &errortext)
      default: {
         open("mailto:you@example.net", "m")
         write(args[1], ": ", &errornumber, " ", image(&errorvalue))
      }
   }
end
