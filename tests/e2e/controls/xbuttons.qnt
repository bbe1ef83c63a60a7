# Buttons and a scroll bar as child windows of their own: a click on a
# button queues its name at the pointer's screen position, a press that
# leaves the button before its release queues nothing, the scroll bar's
# arrows step its position within the range and a track click queues it
# without moving it.  The controls are not on the window's canvas.
procedure main()
   w := open("xbuttons", "g", "size=300,200") | stop("no window")
   WinButton(w, "OK", 10, 10)
   WinButton(w, "Two", 100, 10, 60, 30)
   WinButton(w, "Two", 100, 60)             # moves it, at the default size
   WinScrollBar(w, "sb", 1, 3, 1, 270, 0, 16, 200)
   WAttrib(w, "font=mono")
   f := open("size", "w")
   write(f, TextWidth(w, "Two") + 10, " ", WAttrib(w, "fheight") * 7 / 4, " ", TextWidth(w, "OK") + 10)
   close(f)
   write("canvas under OK: ", Pixel(w, 15, 15, 1, 1))
   close(open("ready", "w"))
   every 1 to 10 do {
      e := Event(w)
      write(image(e), " at ", &x - WAttrib(w, "posx"), ",", &y - WAttrib(w, "posy"))
   }
   close(open("shoot", "w"))
   await("shot")
   # End on the scroll bar, then a drag of its thumb, which gives thumb
   # positions as it goes and when it is let go.
   write("End: ", image(Event(w)))
   await("dragged")
   n := 0
   while *Pending(w) > 0 do {
      if Event(w) == "sb" then n +:= 1
   }
   write("drag: ", if n >= 2 then "at least two" else n, " events")
   close(open("shoot2", "w"))
   # Held down on OK for a screenshot, then let go.
   write("let go: ", image(Event(w)))
end

procedure await(name)
   t := &time
   until close(open(name)) | &time - t > 20000 do delay(20)
end
