# A receive with a time limit and nothing arriving fails once the limit has
# passed, and not before.  Only lower bounds are tested: a loaded machine
# may wake the receiver late, never early.

procedure main()
   t := &now
   write("2000 <<@ &null: ", image(2000 <<@ &null) | "failed")
   write("waited at least 2 s: ", (&now - t >= 2, "yes") | "no")
   c := create 1
   t := &now
   write("receive(c, 1000): ", image(receive(c, 1000)) | "failed")
   write("waited at least 1 s: ", (&now - t >= 1, "yes") | "no")
   # Something already waiting is answered at once, whatever the limit.
   c := create "x" @> &null
   write("c put into its own outbox: ", @c)
   write("100000 <<@ c: ", image(100000 <<@ c) | "failed")
end
