# A monitor with every pattern-matching event in its mask sees each step
# of the target's matches: the start (51), element arguments (57),
# elements entered (54), succeeded (55) and failed (56), cursor moves
# (230), assignments (231, 232), and the end of the match (52 or 53).
procedure main()
   local mask, code
   mask := ''
   every mask ++:= char((51 to 57) | (230 to 232))
   &eventsource := load("mtarget.icx") | stop("cannot load mtarget.icx")
   eventmask(&eventsource, mask)
   while code := EvGet(mask) do
      write("  ", right(ord(code), 3), " ", image(&eventvalue))
end
