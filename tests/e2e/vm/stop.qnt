# stop writes to &errout like write and ends the program with status 1.
procedure main()
   write("before stop")
   stop("stopped: ", "two parts", &output, " then &output")
   write("never written")
end
