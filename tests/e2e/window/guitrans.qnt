# The program the GUI translator starts beside itself with -x: it shows
# that it runs in the GUI virtual machine, and waits for the test's word
# so that the translator is seen to have ended first.
procedure main(args)
   write("started with ", *args, " arguments")
   f := open("ran", "w") | stop("cannot write ran")
   write(f, "arguments: ", args[1], " ", args[2])
   write(f, if &features == "console window" then "in the GUI virtual machine" else "in the console one")
   close(f)
   while not stat("go") do delay(20)
   exit(4)
end
