# The events of events.qnt again, under a value mask: an event code with
# an entry is reported only for the values in its set; codes without one
# are all reported.
global names

procedure main()
   names := table("?")
   every p := [67, "call"] | [165, "return"] | [166, "fail"] | [163, "suspend"] | [107, "list"] |
         [109, "elements"] | [115, "string"] | [231, "assign"] | [232, "value"] | [188, "line"] do
      names[char(p[1])] := p[2]
   mask := ""
   every mask ++:= key(names)

   vmask := table()
   vmask[char(231)] := set(["x-main"])     # assignments to x only
   vmask[char(232)] := set([2, "abcd"])    # of these values only
   vmask[char(188)] := set([7, 8])         # lines 7 and 8
   vmask[char(115)] := set([10])           # strings of 10 bytes: none
   vmask[char(109)] := set()               # no element blocks at all

   &eventsource := load("target.icx") | stop("cannot load target.icx")
   n := 0
   while code := EvGet(mask, vmask) do {
      n +:= 1
      write(right(ord(code), 3), " ", left(names[code], 9), image(&eventvalue))
      }
   write(n, " events")
end
