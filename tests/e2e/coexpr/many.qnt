# Thousands of co-expressions: a thousand kept alive across many
# collections, and tens of thousands made, run and dropped.  The dropped
# ones must be freed, or they could not fit in the memory the test allows.

# Made in a procedure of its own: a co-expression holds copies of its
# creator's locals, and a loop variable holding the previous co-expression
# would keep every one of them reachable.
procedure mk(i)
   return create i to i + 1
end

procedure main(args)
   keep := []
   every i := 1 to 1000 do put(keep, mk(i))
   every i := 1 to integer(args[1]) do {
      c := mk(i)
      if @c ~= i then stop("wrong first result of ", i)
   }
   t := 0
   every c := !keep do t +:= @c
   write("kept co-expressions, first results: ", t)
   every c := !keep do t +:= @c
   write("and second: ", t)
   every c := !keep do @c & stop("a third result")
   write("collections: ", if &collections > 10 then "many" else "too few")
end
