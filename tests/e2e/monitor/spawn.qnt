# spawn in a monitored program: threads cannot be monitored, so it is
# refused with error 183: converted to failure when &error is set, otherwise
# the end of the whole process.
procedure main()
   &eventsource := load("spawner.icx") | stop("cannot load spawner.icx")
   eventmask(&eventsource, char(67))
   while code := EvGet(char(67)) do write("event ", ord(code))
   write("monitor: target ended")
end
