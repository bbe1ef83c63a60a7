# HTTP message files against a local peer: the reply's status, fields and
# body; HTTP/0.9; HEAD; a POST whose body close ends; a Host argument; the
# header names; and the image of a file whose reply has been read.
procedure main(args)
   base := "http://127.0.0.1:" || args[1]
   f := open(base || "/x", "m") | stop("open failed: ", &errortext)
   every write(f["Status-Code" | "Reason-Phrase" | "content-type" | "Content-Type:" | "Note"])
   write(read(f))
   write(image(f))
   write(reads(f, 100))
   write(image(read(f)) | "no more")
   seek(f, 1) | write("seek fails: ", &errornumber)
   close(f)

   f := open(base || "/09", "m")
   write(f["Status-Code"], " ", f["Reason-Phrase"])
   write(image(reads(f, 100)))
   close(f)

   f := open(base || "/head", "ms")
   write(f["code"], " ", f["message"])
   write(image(read(f)) | "no body")
   close(f)

   f := open(base || "/post", "m", "Content-Type: application/x-www-form-urlencoded")
   writes(f, "a=1&b=")
   write(f, "2")
   write(close(f))
   write(image(f))
   # A PUT whose reply a subscript reads, ending the body.
   f := open(base || "/post", "m", "Content-Type: text/plain")
   writes(f, "12345")
   write(f["Status-Code"], " ", f["X-Length"])
   close(f)

   f := open(base || "/x", "m", "Host: example.org", "User-Agent: test")
   every write("key: ", key(f))
   f["nosuch"] | write("no field nosuch")
   write(image(read(f)))
   write(f, "body") | write("write failed")
end
