# filewrite: copy the BENCH_TEXT file to BENCH_OUT line by line, one write
# (which flushes) per line, and report the lines and the bytes written.
procedure main()
   f := open(getenv("BENCH_TEXT")) | stop("filewrite: no BENCH_TEXT file")
   g := open(getenv("BENCH_OUT"), "w") | stop("filewrite: cannot write BENCH_OUT")
   lines := 0
   while write(g, read(f)) do
      lines +:= 1
   write("filewrite ", lines, " ", where(g) - 1)
   close(f)
   close(g)
end
