# A SIGUSR1 that arrives while its handler runs makes the handler run once
# more after it ends, never inside it; a SIGUSR2 that arrives meanwhile runs
# its own handler inside the first one, which then finishes with its locals
# intact.
global runs, inner_done

procedure on_usr1(s)
   local a, b
   runs +:= 1
   a := "alpha" || runs
   b := [runs, s, table(0)]
   b[3]["x"] +:= runs
   write("on_usr1 enters, run ", runs)
   if runs = 1 then {
      write(&errout, "in the handler")
      t := &time
      until \inner_done | &time - t > 20000
      }
   write("on_usr1 leaves run ", runs, ": ", a, " ", b[1], " ", b[2], " ", b[3]["x"])
end

procedure on_usr2(s)
   local a
   a := repl("inner", 2)
   write("on_usr2 runs inside run ", runs, " of on_usr1: ", s, " ", a)
   inner_done := 1
end

procedure main()
   runs := 0
   trap("SIGUSR1", on_usr1)
   trap("SIGUSR2", on_usr2)
   write(&errout, "ready")
   t := &time
   until runs = 2 | &time - t > 20000
   # the second run's handler has entered; it ends before this line
   write("main goes on after ", runs, " runs of on_usr1")
end
