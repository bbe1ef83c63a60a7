# The clipboard shared with a program of another toolkit: what we set it
# reads as text in both of its forms, what it owns we read with the CR
# before each LF dropped, and once it takes the clipboard our own copy no
# longer answers.
procedure main(args)
   w := open("clipboard", "g", "canvas=hidden") | stop("open failed")
   case args[1] of {
      "set": {
         WAttrib(w, "selection=caf\xe9\nline")
         write("we own ", image(WAttrib(w, "selection")))
         close(open("set", "w"))
         # Serving the clipboard takes events.
         while not stat("taken") do Event(w, 20)
         write("after the other took it ", image(WAttrib(w, "selection")) | "nothing")
         close(open("finished", "w"))
      }
      "get": write("we read ", image(WAttrib(w, "selection")))
   }
end
