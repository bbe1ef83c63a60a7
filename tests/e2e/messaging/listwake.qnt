# The list builtins on a queue wake the threads asleep on it: a put or a
# push hands a receiver asleep in <<@ its element, and a get, pop or pull
# that drains a full queue lets a sender asleep in @>> go on.

procedure taker(L)
   (<<@ L) @>> &null
end

procedure giver(L, x)
   x @>> L
   ("sent " || x) @>> &null
end

procedure main()
   every adder := put | push do {
      L := condvar([])
      T := spawn(create taker(L))
      every 1 to 200000
      adder(L, image(adder))
      write("received after ", image(adder), ": ", <<@ T)
   }
   every taker := get | pop | pull do {
      L := condvar([])
      1 <@ L
      "old" @>> L
      T := spawn(create giver(L, image(taker)))
      every 1 to 200000
      write(image(taker), " took ", taker(L), "; ", <<@ T, "; left ", <@ L)
   }
end
