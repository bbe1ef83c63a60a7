# select over disk files, process pipes, the standard input and timeouts,
# its errors, and ready of process pipes and the standard input.  The modes run from select.cmd wait on
# an input that speaks late, or never.
procedure main(args)
   &error := -1
   case args[1] | "" of {
      "sleep": write("select(200): ", *select(200))
      "late": {
         L := select(&input, 5000)
         write("late input: ", *L, " ", image(L[1]))
         write("ready: ", image(ready()))
         ready() | write("ready with nothing waiting fails")
         write("at the end of the input: ", *select(&input, 3000))
      }
      "monitor": {
         &eventsource := load("watched.icx") | stop("cannot load watched.icx")
         while EvGet(char(194)) do write("event 194 with a list of ", *&eventvalue)
      }
      "silent": write("silent input: ", *select(&input, 300), " ", image(ready(&input)) | "ready fails")
      default: { files(); pipes() }
   }
end

procedure files()
   write("select(0): ", type(L := select(0)), " ", *L)
   write("select(): ", *select())
   write("select([]): ", *select([]))
   f := open("data.txt", "w") | stop("no data.txt")
   write(f, "one\ntwo")
   close(f)
   f := open("data.txt")
   g := open("data.txt")
   L := select(f, [g], set(f), 1000)
   writes("a disk file is ready:")
   every x := !L do writes(" ", if x === f then "f" else "g")
   write()
   write("reads after select: ", image(reads(f, 4)))
   write("read after select: ", read(f))
   select(f) | write("select after read: ", &errornumber)
   ready(f) | write("ready after read: ", &errornumber)
   write("ready(g): ", image(ready(g)))
   select(1, g) | write("select(1, g): ", &errornumber, " ", image(&errorvalue))
   select([g, 3]) | write("a number in a list: ", &errornumber, " ", image(&errorvalue))
   select(set(["x"])) | write("a string in a set: ", &errornumber, " ", image(&errorvalue))
   select("x") | write("a string: ", &errornumber)
   select(g, 2 ^ 70) | write("a timeout beyond any integer: ", &errornumber)
   close(g)
   select(g) | write("a closed file: ", &errornumber)
   ready(g) | write("ready of a closed file: ", &errornumber)
   ready(3) | write("ready(3): ", &errornumber)
   d := open("db", "d")
   select(d) | write("a dbm file: ", &errornumber)
   close(d)
   z := open("data.gz", "zw"); write(z, "x"); close(z)
   z := open("data.gz", "z")
   select(z) | write("a compressed file: ", &errornumber)
   every close(z | f)
end

procedure pipes()
   p := open("printf hello", "prw") | stop("no process pipe")
   write("a pipe with output: ", *select(p, 3000))
   delay(100)
   write("ready(p): ", image(ready(p)))
   q := open("printf hello", "prw")
   until *select(q, 3000) > 0
   delay(100)
   write("ready(q, 3): ", image(ready(q, 3)), ", then ", image(ready(q)))
   ready(q) | write("ready with nothing left fails")
   idle := open("sleep 1", "prw")
   late := open("sh -c \"sleep 0.2; echo late\"", "prw")
   L := select(idle, late, 3000)
   write("of an idle and a late pipe: ", *L, " ", if L[1] === late then "the late one" else "the idle one")
   write("the late one says ", image(ready(late)))
   write("an idle pipe alone: ", *select(idle, 300))
   ready(idle) | write("ready of an idle pipe fails")
   p2 := open("printf hello", "prw")
   select(p2, 3000)
   delay(100)
   write("reads then select: ", image(reads(p2, 2)), " ", *select(p2, 0), " ", image(ready(p2)))
   every close(p | q | idle | late | p2)
end
