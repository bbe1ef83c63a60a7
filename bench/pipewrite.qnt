# pipewrite: write 1,000,000 lines into `wc -l` through a command pipe, one
# write (which flushes) per line, and report what wc counted.
procedure main()
   f := open("sh -c 'wc -l > \"$BENCH_OUT\"'", "pw") | stop("pipewrite: cannot start wc")
   every i := 1 to 1000000 do
      write(f, "line ", i)
   close(f)
   g := open(getenv("BENCH_OUT")) | stop("pipewrite: no count")
   write("pipewrite ", integer(read(g)))
   close(g)
end
