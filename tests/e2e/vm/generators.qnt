# Generators: suspension resumed by every, backtracking into the most
# recent generator, alternation, limitation, and leaving a generator's
# expression early (return, break) through nested interpreter levels.
procedure upto(n)
   local i
   i := 0
   while i < n do suspend i := i + 1
end

procedure pairs()
   every i := 1 to 3 do every j := upto(i) do suspend i * 10 + j
end

procedure first_over(limit)
   every i := upto(100) do if i > limit then return i
end

procedure found_in_range()
   every i := 1 to 10 do if i = 3 then return i
end

procedure counter()
   local n
   n := 0
   repeat suspend n := n + 1
end

procedure main()
   writes("every upto(4):")
   every writes(" ", upto(4))
   write()
   writes("nested suspension:")
   every writes(" ", pairs())
   write()
   writes("alternation:")
   every writes(" ", 1 | 2 | 3)
   write()
   writes("backtracking into the most recent generator:")
   every writes(" ", (1 | 2) * 10 + (3 | 4))
   write()
   writes("goal-directed search for i + j = 7:")
   every (i := upto(5)) & (j := upto(5)) & i + j = 7 do writes(" ", i, "+", j)
   write()
   writes("limitation:")
   every writes(" ", upto(10) \ 3)
   writes(" |")
   every writes(" ", (1 to 10) \ 2)
   writes(" |")
   every writes(" ", counter() \ 4)
   write()
   writes("limit 0 and a limit from a string:")
   every writes(" ", upto(5) \ 0)
   every writes(" ", upto(5) \ "2")
   write()
   write("return from inside every: ", first_over(3), " ", found_in_range())
   writes("break out of every over a range:")
   every i := 1 to 10 do { if i > 3 then break; writes(" ", i) }
   write()
   writes("repeated alternation:")
   every writes(" ", |upto(2) \ 5)
   write()
   writes("ranges:")
   every writes(" ", 10 to 1 by 0 - 3)
   every writes(" ", 1 to 2 by 0.5)
   write()
end
