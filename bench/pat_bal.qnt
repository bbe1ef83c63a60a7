# pat_bal: the outermost balanced parenthesised groups of the shared
# pattern text: their number and total length.  Break finds the next
# group and Bal takes it whole.
procedure main()
   local f, text, n, total, g
   f := open(getenv("BENCH_PATTEXT")) | stop("cannot open the text")
   text := reads(f, 100000000)
   close(f)
   n := total := 0
   every pattern_match(text, Break('(') || pattern_assign_onmatch(Bal(), "g")) do {
      n +:= 1
      total +:= *g
   }
   write("pat_bal ", n, " ", total)
end
