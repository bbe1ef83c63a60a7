# Co-expressions: creation, activation with and without a transmitted
# value, results, failure, copies of the creator's variables, &current,
# &source and &main, and co-expressions that activate each other.
global g, ping, pong

procedure upto(n)
   suspend 1 to n
end

# The co-expression sees the arguments and locals as they were at its
# creation; changes on either side afterwards are not shared.
procedure snapshot(a, b)
   local x
   x := a + b
   c := create { a := a * 100; x +:= 1; a || " " || b || " " || x }
   a := -1
   x := -1
   write("snapshot: ", @c, "; creator still has ", a, " ", x)
end

procedure main()
   write("-- results, failure and size (which counts results only)")
   c := create upto(3)
   every 1 to 5 do writes(@c | "F", " ")
   write("size ", *c)
   d := create 1 to 2
   write("x @ d: ", 7 @ d, " ", 8 @ d, " ", (9 @ d) | "failed", " ", (10 @ d) | "failed again")

   write("-- copies")
   snapshot(3, 4)

   write("-- transmission")
   g := create {
      write("first value is lost; &source is &main: ", yes(&source === &main) | "no")
      v := @&source
      write("g got ", v)
      w := (v * 2) @ &source
      write("g got ", w, " then returns")
      "done"
   }
   write("main got ", image_of(10 @ g))
   write("main got ", image_of(20 @ g))
   write("main got ", image_of(30 @ g))
   write("main got ", image_of(@g) | "failure")

   # Invoked like a procedure, a co-expression is sent its arguments as a list.
   g := create { while L := @&source do write("g was sent ", *L, " values", (", the last " || L[-1]) | "") }
   @g
   g()
   g(1, 2, 3)

   write("-- &current and &main")
   write("in main: ", yes(&current === &main) | "no", "; &source is g, which activated main last: ", yes(&source === g) | "no")
   g := create (&current === g & &source === &main & "both")
   write("in g: ", @g)
   write("self: ", 5 @ &current)

   write("-- two co-expressions that activate each other")
   # pong activates ping, which has not finished: ping goes on with what
   # pong sent and returns to pong, its newest activator, not to main; when
   # both are resumed after their returns they fail, back to main.
   ping := create { write("  ping starts"); x := @pong; write("  ping got ", image_of(x)); "ping-ret" }
   pong := create { write("  pong starts"); y := @ping; write("  pong got ", y); "pong-ret" }
   write("main: ", @ping | "ping failed")
   write("main: ", @pong | "pong failed")

   write("-- ping-pong through &source")
   pong := create { v := @&source; repeat v := (v * 2 + 1) @ &source }
   @pong
   v := 1
   every 1 to 5 do writes(v := v @ pong, " ")
   write()

   write("-- lockstep generators")
   e1 := create !"abcde"
   e2 := create upto(3)
   while writes(@e1, @e2, " ")
   write()
   write("e1 resumes where it stopped: ", @e1)

   write("-- a variable result is a value")
   h := create |(y := 5)
   &error := 1
   r := @h
   write(r, " ", (@h := 6) | "not a variable", " ", &errornumber)
end

procedure yes(x)
   return "yes"
end

procedure image_of(x)
   return if /x then "&null" else x
end
