# A window opened with a name is titled by it, white at the default size
# (80 columns by 12 lines of the default fixed font); close destroys it.
procedure main(args)
   w := open("hello", "g") | stop("open failed: ", &errornumber)
   write(image(w), " ", type(w))
   write(ready := "shown")
   flush(&output)
   # Wait for the test to take its screenshot: it removes the file.
   if args[1] == "wait" then {
      close(open("waiting", "w"))
      while stat("waiting") do delay(20)
   }
   close(w)
   write(image(w))
   w2 := open("second", "g") | stop("open failed")
   write(image(w2))
   close(w2)
   # An attribute name that is not known is error 145 naming it.
   &error := 1
   open("third", "g", "size=300,200", "sise=1,2")
   write(&errornumber, " ", image(&errorvalue))
   # A window closed by the program takes no more text.
   &error := 1
   write(w2, "text")
   write("write to a closed window: ", &errornumber, " ", image(&errorvalue))
end
