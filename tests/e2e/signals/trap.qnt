# trap's answers and errors, then a SIGINT that the program handles before
# its next instruction and goes on, and one that ends it once the handler
# is cleared.
global got

procedure h(s)
   got := s
   write("handler: ", s)
end

procedure two(a, b)
end

procedure main()
   write("first trap: ", image(trap("SIGINT", h)))
   write("second trap: ", image(trap("SIGINT", h)))
   every s := "SIGBREAK" | "SIGWAITING" | 41 | 45 | 50 | "SIGKILL" | 19 | 0 do
      write(image(s), ": ", image(trap(s, h)) | ("fails with &errno " || &errno))
   write("SIGHUP: ", image(trap("SIGHUP", h)), ", SIGUSR1: ", image(trap("SIGUSR1", h)),
         ", SIGTERM: ", image(trap("SIGTERM", h)), ", SIGCLD: ", image(trap("SIGCLD", h)),
         ", SIGCHLD after it: ", image(trap("SIGCHLD", &null)))
   write("cleared: ", image(trap("SIGHUP", &null)), " then ", image(trap("SIGHUP", &null)))
   &error := -1
   every x := 51 | -1 | 2^70 | 3.5 | "SIGint" | "" do
      write(image(x), ": ", image(trap(x, h)) | ("error " || &errornumber || " " || image(&errorvalue)))
   write("two parameters: ", image(trap("SIGHUP", two)) | ("error " || &errornumber || " " || image(&errorvalue)))
   write("a string: ", image(trap("SIGHUP", "h")) | ("error " || &errornumber || " " || image(&errorvalue)))
   write("a number: ", image(trap("SIGHUP", 3)) | ("error " || &errornumber || " " || image(&errorvalue)))
   &error := 0

   write(&errout, "ready")
   t := &time
   until \got | &time - t > 20000
   write("main goes on after the handler saw ", image(got))
   trap("SIGINT", &null)
   write(&errout, "cleared")
   t := &time
   until &time - t > 20000
   write("not ended by the second SIGINT")
end
