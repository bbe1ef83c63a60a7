# Opens that fail: unknown schemes, schemes without a protocol, a refused
# connection, header arguments and URLs that would add protocol lines, and
# URLs that do not parse.  Only the one good open reaches the peer.
procedure try(url, hdrs[])
   &error := -1
   errorclear()
   f := open ! ([url, "m"] ||| hdrs) | &null
   &error := 0
   if \f then {
      write(image(url), ": opened")
      return f
   }
   write(image(url), ": fails, errornumber ", &errornumber | "none", ", ", image(&errortext) | "",
         ", value ", image(&errorvalue) | "none")
end

procedure main(args)
   base := "http://127.0.0.1:" || args[1]
   closed := "http://127.0.0.1:" || args[2]
   try("HTTP://h/")
   try("ftp://h/x")
   try("gopher://h/")
   try("no colon here")
   try("http:/x")
   try("http://127.0.0.1:65536/")
   try("pop://nobody.example")
   try(closed || "/x")
   try(base || "/x", "NoColonHere")
   try(base || "/x", "X-A: 1\r\nX-Injected: 2")
   try(base || "/x", "X-A: 1\0")
   try(base || "/a\nb")
   try("http://127.0.0.1\r:80/")
   try("finger://127.0.0.1:1/bob\r\nroot")
   try("pop://bob:pass\nword@127.0.0.1")
   try("pop://bob:secret@127.0.0.1/inbox")
   # The one that goes through, with a null header argument as well.
   f := try(base || "/ok", "X-Good: yes")
   write(read(f))
   close(f)
end
