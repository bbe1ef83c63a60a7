# WinPlayMedia: sounds play on their own and the call returns at once;
# MIDI files go to the synthesiser, whose end the message loop reaps;
# command texts are never run.
procedure main()
   w := open("media", "g") | stop("no window")
   write("wav: ", image(WinPlayMedia(w, "beep.WAV")))
   write("missing wav: ", image(WinPlayMedia(w, "nothing-here.wav")))
   write("mid: ", image(WinPlayMedia(w, "-tune.mid")))
   write("command text: ", image(WinPlayMedia(w, "open cdaudio")) | "failed")
   write("stops at the first failure: ",
         image(WinPlayMedia(w, "status x", "beep.wav")) | "failed")
   # The synthesiser leaves its pid; once it ended and a poll ran, the
   # child is gone, not a zombie.
   every 1 to 200 do {
      if f := open("synth.pid") then {
         pid := read(f)
         close(f)
         if not stat("/proc/" || \pid) then break
      }
      delay(20)
      Pending(w)
   }
   if /pid then write("the synthesiser never started")
   else write("synthesiser reaped: ", if stat("/proc/" || pid) then "no" else "yes")
   &error := 1
   WinPlayMedia(w, ["beep.wav"]) | write("list: error ", &errornumber, " ", image(&errorvalue))
end
