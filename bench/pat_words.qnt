# pat_words: the number of words (maximal runs of lower-case letters) in
# the shared pattern text, and their total length: each match of Span
# starts where the previous one ended.
procedure main()
   local f, text, n, total
   f := open(getenv("BENCH_PATTEXT")) | stop("cannot open the text")
   text := reads(f, 100000000)
   close(f)
   n := total := 0
   every total +:= *pattern_match(text, Span(&lcase)) do n +:= 1
   write("pat_words ", n, " ", total)
end
