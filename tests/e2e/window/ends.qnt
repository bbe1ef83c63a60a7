# A program with a window open ends with its own status and all its
# output: exit, stop, a run-time error, or the user closing the window.
procedure main(args)
   w := open("ends", "g") | stop("open failed: ", &errornumber)
   write("open ", image(w))
   case args[1] of {
      "exit": { write("exiting"); exit(3) }
      "stop": stop("x")
      "error": { write("erring"); 1 + [] }
      "read": {
         # With close events asked for, destroying the window is no end of
         # the program: the read waiting on it is.
         WAttrib(w, "inputmask=c")
         close(open("reading", "w"))
         read(w)
      }
      "loop": {
         write("looping")
         close(open("looping", "w"))
         repeat i := 1
      }
   }
end
