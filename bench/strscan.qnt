# strscan: build a large text with a linear congruential generator, then
# scan it: split it into words and numbers, sum the numbers, and count the
# occurrences of "ab" with find -- the work of the Python and Lua peers of
# this benchmark, printing the same line.
global x

procedure rnd(m)
   x := (x * 1103515245 + 12345) % 2147483648
   return x / 256 % m
end

procedure main(args)
   local n, letters, seps, text, w, nwords, wlen, nsum, nab
   n := integer(args[1]) | 600000
   x := 12345
   letters := "abcdefghij"
   seps := [" ", " ", " ", ", ", ". ", "; "]
   text := ""
   every 1 to n do {
      if rnd(4) = 0 then
         text ||:= rnd(100000)
      else
         every 1 to 1 + rnd(8) do text ||:= letters[rnd(10) + 1]
      text ||:= seps[rnd(6) + 1]
   }

   nwords := wlen := nsum := 0
   text ? while tab(upto(&lcase ++ &digits)) do {
      if w := tab(many(&lcase)) then {
         nwords +:= 1
         wlen +:= *w
      } else
         nsum +:= tab(many(&digits))
   }

   nab := 0
   every find("ab", text) do nab +:= 1
   write("strscan ", *text, " ", nwords, " ", wlen, " ", nsum, " ", nab)
end
