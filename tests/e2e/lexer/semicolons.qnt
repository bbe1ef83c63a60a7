# Line ends between an expression's end and the next one's beginning read as
# semicolons; elsewhere a line end is just white space.
procedure main()
   x := 1
   y := x +
        2
   if x = 1
   then z := 3
   else z := 4
   every i := 1 to
      10 do
      write(i)
   return
end
