# Eight queens by backtracking: one queen per column, a row and both
# diagonals taken by each, undone on the way back.  Counts the placements
# and shows the first one found.
global rows, ups, downs, queen, count, first

procedure place(c)
   local r
   every r := 1 to 8 do
      if rows[r] = ups[r + c - 1] = downs[r - c + 8] = 0 then {
         rows[r] := ups[r + c - 1] := downs[r - c + 8] := 1
         queen[c] := r
         if c < 8 then place(c + 1)
         else {
            count := count + 1
            /first := queen[1:0]
         }
         rows[r] := ups[r + c - 1] := downs[r - c + 8] := 0
      }
end

procedure main()
   rows := list(8, 0)
   ups := list(15, 0)
   downs := list(15, 0)
   queen := list(8, 0)
   count := 0
   place(1)
   write(count, " solutions")
   writes("first:")
   every writes(" ", !first)
   write()
end
