# A thread whose regions cannot be had is an error of spawn that the
# program handles; the co-expression can still become a thread afterwards.
procedure main()
   &error := 2
   C := create write("thread ran")
   spawn(C, 0, 2^50) | write("string region: ", &errornumber, " ", image(&errorvalue) | "-")
   spawn(C, 2^50) | write("block region: ", &errornumber)
   spawn(C) | write("spawn failed again")
   wait(C)
   write("done")
end
