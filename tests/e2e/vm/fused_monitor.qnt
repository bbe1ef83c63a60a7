# Watches lib/fused_target.qnt, whose sums and comparisons the loop fuses
# while nobody watches: from the third step on every opcode and operator
# event is reported, the fused ones as the instructions they stand for.
procedure main()
   local code, mask, watch, mid
   watch := char(160) ++ char(176) ++ char(177) ++ char(178)
   &eventsource := load("fused_target.icx") | stop("cannot load fused_target.icx")
   mask := ''
   while code := EvGet(mask, , 1) do {
      if *code > 1 then {
         if \mid then write()
         mid := &null
         write(code, " ", image(&eventvalue))
         case &eventvalue of {
            3: mask := watch
            4: mask := ''
            }
         }
      else if ord(code) = 160 then {
         writes(" ", &eventvalue)
         mid := 1
         }
      else {
         if \mid then write()
         mid := &null
         write("   ", ord(code), " ", image(&eventvalue))
         }
      }
   write("monitor ends")
end
