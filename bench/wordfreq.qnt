# wordfreq: count the frequencies of the words of a large text in a table,
# then sort the (word, count) pairs by descending count and ascending word
# -- the work of the Python and Lua peers of this benchmark, printing the
# same line.
global x

procedure rnd(m)
   x := (x * 1103515245 + 12345) % 2147483648
   return x / 256 % m
end

procedure main(args)
   local n, letters, wordchars, words, text, w, counts, L, P, i, chk
   n := integer(args[1]) | 700000
   x := 4242
   # A list of the ten letters rather than a string of them: picking a
   # list element makes nothing, while a subscript of a string held in a
   # variable makes a trapped variable for every letter picked.
   letters := ["e", "t", "a", "o", "i", "n", "s", "r", "h", "l"]
   words := []
   every 1 to n do {
      w := ""
      every 1 to 1 + rnd(5) do w ||:= letters[rnd(10) + 1]
      put(words, w)
   }
   text := ""
   every text ||:= !words || " "

   counts := table(0)
   wordchars := 'etaoinsrhl'
   text ? while tab(upto(wordchars)) do counts[tab(many(wordchars))] +:= 1

   # By ascending word first; the pairs are made in that order, so that
   # sortf's tie-break (creation order) keeps equal counts in word order.
   L := sort(counts, 3)
   P := []
   every i := 1 to *L by 2 do put(P, [-L[i + 1], L[i]])
   P := sortf(P, 1)

   chk := 0
   every i := 1 to *P do chk := (chk + i * -P[i][1] * *P[i][2]) % 1000000007
   write("wordfreq ", *P, " ", P[1][2], " ", -P[1][1], " ", P[-1][2], " ", -P[-1][1], " ", chk)
end
