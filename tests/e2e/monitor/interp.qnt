# The monitored interpreter's own events, with the monitor changing its mask
# while the program runs: a loop that starts being watched in the middle
# goes on in the monitored interpreter at once, and stops reporting when
# the mask is emptied again; a comparison reports its call and its value or
# failure; a builtin generator its call, suspensions, resumptions and the
# loop's returns to it; a procedure returning past suspended generators
# their removal before its return.
global names

procedure main()
   names := table("?")
   every p := [176, "op call"] | [177, "op value"] | [178, "op fail"] | [170, "fn call"] |
         [171, "fn susp"] | [172, "fn resume"] | [173, "fn value"] | [174, "fn fail"] |
         [190, "loop ret"] | [159, "expr gone"] | [167, "proc gone"] | [163, "suspend"] |
         [165, "return"] | [166, "fail"] do
      names[char(p[1])] := p[2]
   comparisons := char(176) ++ char(177) ++ char(178)
   generators := ''
   every generators ++:= key(names)
   generators --:= comparisons

   &eventsource := load("phases.icx") | stop("cannot load phases.icx")
   mask := ''
   while code := EvGet(mask, , 1) do {
      if *code > 1 then {
         write(code, " ", image(&eventvalue))
         case &eventvalue of {
            2: mask := comparisons
            4: mask := ''
            "generators": mask := generators
            }
         }
      else
         write("   ", right(ord(code), 3), " ", left(names[code], 10), image(&eventvalue))
      }
   write("monitor ends")
end
