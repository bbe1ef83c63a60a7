# load: a second program in the same process, started by activating its
# &main; how it ends, and how load reports bad arguments.
procedure main()
   write("-- a missing file fails")
   write(image(load("nonexistent.icx")) | "load failed")

   write("-- the loaded main gets the list, and its result comes back")
   C := load("hello.icx", ["a", "b"]) | stop("cannot load hello.icx")
   write("image ", image(C), ", parent is &main: ", if parent(C) === &main then "yes" else "no")
   t := &time
   while &time < t + 600 do 0         # the loader's time is not the loaded program's
   write("result ", image(@C))
   every 1 to 2 do
      write(if @C then "again produced" else "again fails")

   write("-- each load is a program of its own, with its own globals")
   every s := "hello.icx" | 1 do {
      D := load(s) | stop("cannot load ", s)
      write("result ", image(@D))
      }

   write("-- standard files: the loader's unless given")
   E := load("hello.icx", ["to errout"], , &errout) | stop("cannot load hello.icx")
   @E

   write("-- a loaded program that stops fails back into its loader")
   S := load("stopper.icx") | stop("cannot load stopper.icx")
   every 1 to 2 do
      write(if @S then "produced" else "activation failed")

   write("-- argument errors")
   &error := -1
   every args := ["hello.icx", "abc"] | ["hello.icx", , 1] | ["hello.icx", , , , 2] |
         ["hello.icx", , , , , "x"] | ["hello.icx", , , , , , , 1.5e30] | [[]] do {
      load ! args
      write(&errornumber, " ", image(&errorvalue))
      }
   write("loader ends")
end
