# fileread: read a ~100 MB text file (named by BENCH_TEXT) line by line,
# counting its lines and the bytes of their contents.
procedure main()
   f := open(getenv("BENCH_TEXT")) | stop("fileread: no BENCH_TEXT file")
   lines := bytes := 0
   while line := read(f) do {
      lines +:= 1
      bytes +:= *line
   }
   close(f)
   write("fileread ", lines, " ", bytes)
end
