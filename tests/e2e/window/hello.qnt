# A window opened with a name is titled by it, white at the default size
# (80 columns by 12 lines of the 8 x 16 font); close destroys it.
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
   # Text on windows comes with text output: until then write refuses a
   # window before writing anything, never treating it as a stream.
   w3 := open("fourth", "g") | stop("open failed")
   &error := 1
   write(w3, "text")
   write("write to a window: ", &errornumber, " ", image(&errorvalue))
   close(w3)
end
