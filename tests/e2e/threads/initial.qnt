# Initial clauses under threads: a clause runs once, in the first thread
# that calls its procedure; another thread that calls it meanwhile waits
# for the clause to end; a call from inside the clause skips it; a return
# from inside the clause finishes it.

global runs, setup_log

procedure setup(who)
   initial {
      runs +:= 1
      put(setup_log, who || " runs the clause")
      "in the clause" @>> &null
      <<@ &null
      put(setup_log, "inner call: " || setup("inner"))
   }
   return who || " sees " || runs || " run"
end

procedure early()
   initial {
      runs +:= 10
      return "left by return"
   }
   return "after the clause"
end

procedure main()
   runs := 0
   setup_log := []
   a := spawn(create setup("a"))
   write("a says it is ", <<@ a)
   b := spawn(create ("calling" @>> &null & setup("b")))
   write("b says it is ", <<@ b)
   # Give b the time to reach the clause and wait there.
   every 1 to 100000
   "go" @>> a
   write(<<@ a)
   write(<<@ b)
   write(setup("main"))
   every write(!setup_log)
   write(early(), "; ", early(), "; runs ", runs)
end
