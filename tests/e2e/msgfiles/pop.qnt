# A POP mailbox of three messages: the first taken with get, all three
# generated (a stuffed-dot line and one whose listed size is 1 GB arrive
# whole and un-stuffed), positions after a deletion, the ";USER" suffix,
# and names and reports without the password.
procedure show(label, s)
   write(label, ": ", image(s))
end

procedure main(args)
   url := "pop://bob:secret@127.0.0.1:" || args[1]
   f := open(url, "m") | stop("open failed: ", &errortext)
   show("get", get(f))
   close(f)

   f := open(url, "m")
   write(image(f))
   every show("!f", !f)
   delete(f, 1)
   # Position 1 is now the server's message 2; a digit subscript still
   # names server message 1.
   show("f[\"1\"]", f["1"] | "fails")
   show("get after delete", get(f))
   close(f)

   f := open("pop://bob;USER@127.0.0.1:" || args[1], "m") | stop("USER suffix: ", &errortext)
   write("bob;USER opened")
   close(f)

   # An empty mailbox opens; get fails and deleting position 1 is refused.
   f := open("pop://empty@127.0.0.1:" || args[1], "m") | stop("empty: ", &errortext)
   write("empty get: ", image(get(f)) | "fails")
   &error := 1
   delete(f, 1)
   write("empty delete: ", &errornumber)
   close(f)

   &error := 1
   open("pop://bob;AUTH:secret@127.0.0.1:" || args[1], "m")
   write("bob;AUTH: ", &errornumber, " ", image(&errorvalue))
   &error := 1
   open("pop://bob:wrong@127.0.0.1:" || args[1], "m")
   write("refused login: ", &errornumber, " ", image(&errorvalue))
   &error := 0

   f := open(url, "m")
   delete(f, 7)
end
