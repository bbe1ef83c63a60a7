# A monitor watches the target build patterns: event 50 with the value of
# each element or combination made, and the conversion events 73, 75, 78,
# 81 around each conversion to a pattern (a string's own conversion to a
# string reports its events in between).
procedure main()
   local mask, code
   mask := char(50) ++ char(73) ++ char(75) ++ char(78) ++ char(81) ++ char(74) ++ char(188)
   &eventsource := load("target.icx") | stop("cannot load target.icx")
   eventmask(&eventsource, mask)
   while code := EvGet(mask) do
      if ord(code) = 188 then write("line ", &eventvalue)
      else write("  ", right(ord(code), 3), " ", image(&eventvalue))
end
