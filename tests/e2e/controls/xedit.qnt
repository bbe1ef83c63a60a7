# An edit region on its own child window: typing and the editing keys go
# into its text, Shift with the arrows selects, Control-C, Control-V and
# Control-Z copy, paste and undo through the window's clipboard, and its
# builtins read what was typed.  Editing queues no event.  A command
# without a place moves the region to the whole canvas, so each gives one.
global w

procedure main()
   w := open("xedit", "g", "size=300,200") | stop("no window")
   WinEditRegion(w, "ed", "", 10, 10, 240, 120)
   say("ready")
   await("typed")
   show(w, "typed")
   write("getsel, nothing selected: ", WinEditRegion(w, "ed", "!getsel"))
   say("read")
   await("selected")
   writes("getsel after shift+Left x3:")
   every writes(" ", WinEditRegion(w, "ed", "!getsel"))
   write()
   say("read2")
   await("pasted")
   show(w, "control-C, End, control-V")
   write("modified: ", if WinEditRegion(w, "ed", "!modified", 10, 10, 240, 120) then "yes" else "no")
   WinEditRegion(w, "ed", "!modified=0", 10, 10, 240, 120)
   write("after !modified=0: ", if WinEditRegion(w, "ed", "!modified", 10, 10, 240, 120) then "yes" else "no")
   say("read3")
   await("undone")
   show(w, "control-Z")
   say("read4")
   await("clicked")
   writes("click at line 1, shift+End:")
   every writes(" ", WinEditRegion(w, "ed", "!getsel"))
   write()
   WinEditRegion(w, "ed", "!copy", 10, 10, 240, 120)
   WinEditRegion(w, "ed", "!setsel", 1, 1)
   WinEditRegion(w, "ed", "!paste", 10, 10, 240, 120)
   show(w, "!copy, !setsel, !paste")
   WinEditRegion(w, "ed", "!undo", 10, 10, 240, 120)
   show(w, "!undo")
   write("events queued: ", *Pending(w))
end

procedure show(w, what)
   write(what, ": ", image(WinEditRegion(w, "ed")))
end

procedure say(name)
   close(open(name, "w"))
end

# Waits for the driver's mark, reading the window meanwhile.
procedure await(name)
   t := &time
   until close(open(name)) | &time - t > 20000 do {
      Pending(w)
      delay(20)
   }
   # The driver's input was sent before its mark: read what is left.
   Pending(w)
   delay(50)
   Pending(w)
end
