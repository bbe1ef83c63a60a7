# https: the body arrives through TLS when the certificate is trusted and
# names the host; otherwise open fails with 1205 and the TLS reason.
procedure main(args)
   if f := open(args[1], "m") then {
      write(f["Status-Code"], " ", f["Content-Type"])
      write(read(f))
      close(f)
   } else {
      write("open fails: ", &errornumber, " ", &errortext)
   }
end
