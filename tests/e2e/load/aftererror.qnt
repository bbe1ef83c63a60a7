# Once any run-time error has been raised in the process, even one that
# &error turned into failure, a loaded program that ends ends the process.
procedure main()
   S := load("stopper.icx") | stop("cannot load stopper.icx")
   &error := 1
   "x" + 1                    # error 102, converted
   write("converted error ", &errornumber)
   @S
   write("not reached: the stop of stopper.icx ended the process")
end
