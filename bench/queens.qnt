# queens: count all solutions of the N-queens problem by backtracking, with
# column, up-diagonal and down-diagonal occupancy lists (a null element is a
# free line), and an order-sensitive checksum of every solution -- the work
# of the Python and Lua peers of this benchmark, printing the same line.
global N, cols, up, down, board, count, csum

procedure place(r)
   local c, h
   if r = N then {
      count +:= 1
      h := 0
      every c := !board do
         h := (h * 31 + c) % 1000003
      csum := (csum + h) % 1000003
      return
   }
   every c := 0 to N - 1 do
      if /cols[c + 1] & /up[r + c + 1] & /down[r - c + N] then {
         cols[c + 1] := up[r + c + 1] := down[r - c + N] := 1
         board[r + 1] := c
         place(r + 1)
         cols[c + 1] := up[r + c + 1] := down[r - c + N] := &null
      }
end

procedure main(args)
   N := integer(args[1]) | 12
   cols := list(N)
   up := list(2 * N - 1)
   down := list(2 * N - 1)
   board := list(N, 0)
   count := csum := 0
   place(0)
   write("queens ", N, " ", count, " ", csum)
end
