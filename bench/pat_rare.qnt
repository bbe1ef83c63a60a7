# pat_rare: the occurrences of a rare literal in the shared pattern text,
# and the sum of their positions.
procedure main()
   local f, text, n, total
   f := open(getenv("BENCH_PATTEXT")) | stop("cannot open the text")
   text := reads(f, 100000000)
   close(f)
   n := total := 0
   every pattern_match(text, "zqxj") do {
      n +:= 1
      total +:= &pos - 4
   }
   write("pat_rare ", n, " ", total)
end
