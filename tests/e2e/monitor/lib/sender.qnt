# A monitored program that sends events of its own to its monitor.
procedure main()
   write("sender: EvSend(\"z\", 7) produced ", image(EvSend("z", 7)))
   &eventcode := "forwarded"
   &eventvalue := [1, 2]
   write("sender: EvSend() produced ", image(EvSend()))
   write("sender ends")
end
