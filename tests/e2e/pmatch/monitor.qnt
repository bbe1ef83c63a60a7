# A monitor with every pattern-matching event in its mask sees each step
# of the target's matches through the reporting matcher: the start (51),
# element arguments (57), elements entered (54), succeeded (55) and
# failed (56), cursor moves (230), assignments (231, 232), and the end of
# the match (52 or 53).  With only arguments (58), pushes (59) and regions
# left (60) in the mask the plain matcher runs and reports those.
procedure watch(mask)
   local code
   &eventsource := load("mtarget.icx") | stop("cannot load mtarget.icx")
   eventmask(&eventsource, mask)
   while code := EvGet(mask) do
      write("  ", right(ord(code), 3), " ", image(&eventvalue))
end

procedure main()
   local mask
   mask := ''
   every mask ++:= char((51 to 57) | (230 to 232))
   watch(mask)
   write("---- 58, 59 and 60")
   watch(char(58) ++ char(59) ++ char(60))
end
