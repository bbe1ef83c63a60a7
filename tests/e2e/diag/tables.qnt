# Sets and tables: their images, types, serial numbers and copies, and the
# shortened images of diagnostics.
procedure f(x)
end

procedure main()
   S := set(1, 2, 3)
   T := table(0)
   T["a"] := 1
   every x := S | T | set() | table() do
      write(type(x), " ", image(x), " serial ", serial(x))
   U := copy(T)
   U["b"] := 2
   write("copy of a table: ", image(U), " keeps the default: ", U["zz"], "; original ", image(T))
   V := copy(S)
   delete(V, 1)
   write("copy of a set: ", image(V), "; original ", image(S))
   &trace := -1
   f(S)
   f(T)
   f([S, T])
   &trace := 0
end
