# pat_kv: the key=value pairs of the shared pattern text: their number,
# the sum of the values and the total length of the keys, which on-match
# assignments hand over.
procedure main()
   local f, text, n, total, keys, k, v, p
   f := open(getenv("BENCH_PATTEXT")) | stop("cannot open the text")
   text := reads(f, 100000000)
   close(f)
   n := total := keys := 0
   p := pattern_assign_onmatch(Span(&lcase), "k") || "=" || pattern_assign_onmatch(Span(&digits), "v")
   every pattern_match(text, p) do {
      n +:= 1
      total +:= v
      keys +:= *k
   }
   write("pat_kv ", n, " ", total, " ", keys)
end
