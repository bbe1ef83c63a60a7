# A monitor that asks for signal events hears of a SIGUSR1 that lands while
# the target runs, by name, and the target is not ended by it.  The
# monitor's own handler makes the signal caught at all; the target has none.
procedure mine(s)
   write("monitor's own handler: ", s)
end

procedure main()
   trap("SIGUSR1", mine)
   &eventsource := load("sigtarget.icx") | stop("cannot load sigtarget.icx")
   eventmask(&eventsource, char(192))
   while code := EvGet(char(192)) do {
      write("event ", ord(code), " ", image(&eventvalue))
      variable("seen", &eventsource) := 1
      }
   write("monitor: the target ended")
end
