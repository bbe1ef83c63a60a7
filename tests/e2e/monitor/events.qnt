# A monitor loads the target and receives its call, return, failure,
# suspension, allocation, assignment and line events, in the order they
# happen, each with its value.
global names

procedure main()
   names := table("?")
   every p := [67, "call"] | [165, "return"] | [166, "fail"] | [163, "suspend"] | [107, "list"] |
         [109, "elements"] | [115, "string"] | [231, "assign"] | [232, "value"] | [188, "line"] do
      names[char(p[1])] := p[2]
   mask := ""
   every mask ++:= key(names)

   &eventsource := load("target.icx") | stop("cannot load target.icx")
   write("mask before: ", image(eventmask(&eventsource)))
   eventmask(&eventsource, mask)
   n := 0
   while code := EvGet(mask) do {
      n +:= 1
      write(right(ord(code), 3), " ", left(names[code], 9), image(&eventvalue))
      }
   write(n, " events; the monitor goes on after the target ended")
end
