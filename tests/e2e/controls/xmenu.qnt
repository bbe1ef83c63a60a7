# A menu bar on a strip above the client area: the window grows by the
# strip's height while the client area keeps its size and coordinates.
# A title opens its menu as a pop-up; Escape closes it, and a chosen entry
# queues its text.  The lists stay as they were.
procedure main()
   w := open("xmenu", "g", "size=300,200") | stop("no window")
   L1 := ["File", "Open", "Quit"]
   L2 := ["Help", "About"]
   WinMenuBar(w, L1, L2)
   every writes(!L1 | !L2, " ")
   write()
   WAttrib(w, "font=mono")
   fh := WAttrib(w, "fheight")
   strip := fh + 6
   f := open("places", "w")
   # The strip's height, File's middle, Help's left edge and the pop-up's
   # first row, as the strip lays them out.
   write(f, strip, " ", 4 + (TextWidth(w, "File") + 16) / 2, " ", 4 + TextWidth(w, "File") + 16, " ",
         strip + 2 + (fh + 4) / 2)
   close(f)
   close(open("ready", "w"))
   every 1 to 3 do {
      e := Event(w)
      if type(e) == "string" then write(image(e)) else write(e, " at ", &x, ",", &y)
   }
   write("client area: ", WAttrib(w, "width"), "x", WAttrib(w, "height"), ", events left: ", *Pending(w))
   write("strip height: ", strip)
   close(open("done", "w"))
   t := &time
   while not close(open("measured")) & &time - t < 20000 do delay(20)
end
