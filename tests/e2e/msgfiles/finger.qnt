# finger queries: the path and a line end, or the line end alone; the
# answer is everything the server sends, read as lines.
procedure main(args)
   f := open("finger://127.0.0.1:" || args[1] || "/bob", "m") | stop("open: ", &errortext)
   write(image(f["Status-Code"]))
   every write("line: ", !f)
   close(f)
   f := open("finger://127.0.0.1:" || args[1], "m")
   write(image(reads(f, 5)))
   close(f)
end
