# cmdpipe: sum the numbers `seq 1 5000000` writes, read line by line
# through a command pipe, and report the count and the sum.
procedure main()
   f := open("seq 1 5000000", "p") | stop("cmdpipe: cannot start seq")
   n := sum := 0
   while sum +:= read(f) do
      n +:= 1
   close(f)
   write("cmdpipe ", n, " ", sum)
end
