# A list made a queue by condvar: it fills at its capacity like a thread's
# inbox, its limit is set with n <@ L, and threads pass values through it
# in both directions.

procedure worker(jobs, done)
   while (j := <<@ jobs) ~=== "end" do
      (j * j) @>> done
   "finished" @>> done
end

procedure main()
   L := condvar([])
   write("-- one thread")
   write("5 <@ L (limit 5, answers the size): ", 5 <@ L)
   every i := 1 to 6 do writes(image(i @> L) | "full", " ")
   write()
   write("*L: ", *L, "; put ignores the limit: ", *put(L, 6))
   write("<@ L: ", <@ L, "; pull: ", pull(L))
   write("100 <<@ on what is left: ", 100 <<@ L, " ", 100 <<@ L, " ", 100 <<@ L, " ", 100 <<@ L)
   write("0 <<@ L when empty: ", image(0 <<@ L) | "failed")
   write("50 <<@ L when empty: ", image(50 <<@ L) | "failed")

   write("-- two threads")
   jobs := condvar([])
   done := condvar([])
   2 <@ jobs
   t := spawn(create worker(jobs, done))
   every i := 1 to 100 do i @>> jobs
   "end" @>> jobs
   s := 0
   while (x := <<@ done) ~=== "finished" do s +:= x
   write("sum of squares 1..100: ", s)
end
