# Assigning to the element of a key that is already in a table takes no
# new element: it costs what the subscript alone costs (its trapped
# variable), while a new key costs an element more.
procedure main()
   t := table(0)
   t["a"] := 0
   a := blockbytes()
   every 1 to 1000 do x := t["a"]
   lookups := blockbytes() - a
   a := blockbytes()
   every i := 1 to 1000 do t["a"] := i
   updates := blockbytes() - a
   a := blockbytes()
   every i := 1 to 1000 do t[i] := i
   inserts := blockbytes() - a
   write("updates cost what lookups cost: ", if updates = lookups then "yes" else "no: " || updates || " for " || lookups)
   write("inserts cost more: ", if inserts > updates then "yes" else "no")
   write(t["a"], " ", *t, " ", t[1000])
end

# The bytes allocated in the block region so far.
procedure blockbytes()
   n := 0
   every n := &allocated \ 4
   return n
end
