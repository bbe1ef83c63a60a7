# A list that mutex gave a mutex, and nothing more, is no queue: it has no
# capacity, so sends never find it full or wait, and a limit set on it
# holds nothing back.

procedure main()
   L := []
   mutex(L)
   write("1 @> L: ", 1 @> L | "failed")
   write("2 @>> L: ", 2 @>> L)
   write("3 <@ L: ", 3 <@ L)
   every i := 3 to 6 do writes(i @> L | "failed", " ")
   write()
   write("<@ L: ", <@ L, "; <<@ L: ", <<@ L, "; *L: ", *L)
   M := []
   mutex(M, L)
   write("shared mutex, 7 @>> M: ", 7 @>> M)
end
