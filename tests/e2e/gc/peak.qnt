# Allocates the amount given (in megabytes) in strings and lists while
# keeping only the last 50 rounds alive.  At the end it writes "done" and a
# megabyte to standard error, which the script that started it makes a pipe
# it reads only after it has read the program's peak resident size.
procedure main(args)
   mb := integer(args[1])
   keep := list(50)
   i := 0
   while &allocated \ 1 < mb * 1048576 do {
      i +:= 1
      s := repl("abcd", 7500) || i
      keep[i % 50 + 1] := [s, list(1000, i)]
   }
   writes("live data intact:")
   every r := \!keep do {
      n := r[2][1]
      if r[1] == repl("abcd", 7500) || n & *r[2] = 1000 & r[2][1000] = n then ""
      else writes(" BAD ", n)
   }
   write(" yes")
   write("allocated what was asked: ", if &allocated \ 1 >= mb * 1048576 then "yes" else "no")
   write(&errout, "done")
   writes(&errout, repl(".", 1048576))
end
