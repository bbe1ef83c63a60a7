# ^C: a new co-expression that runs C's expression again from the start,
# over C's copies of the arguments and locals as they were when C was
# created, whatever C and its creator have done with them since.
procedure counter(step)
   local n
   n := step
   c := create |(n +:= step)
   n := 1000
   step := 2000
   return c
end

procedure main()
   c := counter(5)
   write("c: ", @c, " ", @c, " ", @c)
   d := ^c
   write("^c: ", @d, " ", @d)
   write("c goes on: ", @c)
   write("sizes: ", *c, " ", *d, " ", *^c)
   write("^^c: ", @^d)

   f := create 1
   write("f: ", @f, " then ", @f | "fails")
   write("^f: ", @^f)
   write("never activated: ", @^(create "fresh"))
end
