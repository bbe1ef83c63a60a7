# Input from a real X server, sent by xdotool: no resize for the first
# size, select beside a pipe, a typed line with editing, keys with the
# key mask, buttons, the wheel, a resize, a close request the program
# keeps the window after, a move by attributes, the clipboard shared with
# a second program, and the pointer query of a hidden window.
procedure signal(name)
   close(open(name, "w"))
end

procedure await(w, name)
   # Waiting by taking events keeps the window answering the server.
   while not stat(name) do Event(w, 20)
end

procedure drain(w)
   while Event(w, 300)
end

procedure show(w, n)
   every 1 to n do {
      e := Event(w) | stop("no event")
      writes(image(e), " (", &x, ",", &y, ") ")
   }
   write()
end

procedure main(args)
   if args[1] == "reader" then {
      w := open("reader", "g", "canvas=hidden") | stop("open failed")
      write("the other program reads ", image(WAttrib(w, "selection")) | "nothing")
      # A hidden window has no pointer over it: the last position it
      # recorded answers, wherever the pointer is.
      every writes("hidden: " | QueryPointer(w) || " " | "\n")
      return
   }
   w := open("xinput", "g", "size=200,100", "pos=0,0", "inputmask=c") | stop("open failed")
   # The size the window was made with is no resize.
   WSync(w)
   write("at first: ", image(Event(w, 300)) | "no event")
   # select waits on the server's connection beside an idle pipe.
   p := open("cat", "prw") | stop("no pipe")
   signal("typing")
   r := select(p, w, 20000) | stop("select failed")
   write("select: ", *r, " ready, ", if r[1] === w then "the window" else "the pipe")
   close(p)
   write("read ", image(read(w)))
   drain(w)
   WAttrib(w, "inputmask=kc")
   signal("key")
   show(w, 3)
   drain(w)
   WAttrib(w, "inputmask=c")
   signal("click")
   show(w, 3)
   signal("resize")
   show(w, 1)
   signal("close")
   show(w, 1)
   write("still open: ", WAttrib(w, "size"))
   every writes(WAttrib(w, "posx=10", "posy=20", "posx", "posy"), " ")
   write()
   signal("moved")
   await(w, "measured")
   WAttrib(w, "selection=first line\nsecond")
   write("we read ", image(WAttrib(w, "selection")))
   signal("selection")
   await(w, "read")
   close(w)
end
