# Structures queued between threads survive collections: the producer
# fills its outbox and sleeps on it (outside the running count, so the
# collections below do not wait for it), and the consumer collects while
# the values wait in the queue and while it takes them out.

procedure producer(n, side)
   every i := 1 to n do {
      if i = 1025 then "full" @>> side
      ["item", i, "s" || i] @>> &null
   }
end

procedure main()
   side := condvar([])
   t := spawn(create producer(3000, side))
   <<@ side
   collect()
   n := 0
   bad := 0
   while L := <<@ t do {
      n +:= 1
      if L[2] ~= n | L[3] ~== "s" || n then bad +:= 1
      if n % 500 = 0 then collect()
   }
   write(n, " values, ", bad, " damaged")
end
