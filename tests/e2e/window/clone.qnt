# Window values that share a canvas or a context: Clone, Couple and
# Uncouple, what closing one of them leaves to the others, subwindows,
# and the window argument the builtins share.
procedure err(f, args[])
   &error := 1
   if r := f!args then return "gives " || image(r)
   return if &error = 1 then "fails" else "error " || &errornumber || " " || (image(&errorvalue) | "")
end

procedure main()
   w := open("base", "g", "canvas=hidden", "size=200,100") | stop("open failed")
   # A clone shares the canvas and copies the context.
   c := Clone(w, "leading=20")
   write("clone: ", WAttrib(c, "size"), " leading ", WAttrib(c, "leading"), ", base leading ",
         WAttrib(w, "leading"))
   WAttrib(c, "size=300,150")
   write("shared canvas: ", WAttrib(w, "size"))
   # Clone(w1, w2): w1's canvas with a copy of w2's context.
   # Opening measures the font and takes its height as the leading, so
   # w2's own leading is set once it is open.
   w2 := open("second", "g", "canvas=hidden", "leading=7") | stop("open failed")
   write("leading opened with: ", WAttrib(w2, "leading"), " = fheight ", WAttrib(w2, "fheight"))
   w3 := open("third", "g", "canvas=hidden", "font=sans,12", "leading=7") | stop("open failed")
   write("and with a font: ", WAttrib(w3, "leading"), " = fheight ", WAttrib(w3, "fheight"))
   close(w3)
   WAttrib(w2, "leading=7")
   c2 := Clone(w, w2)
   write("clone of two: ", WAttrib(c2, "size"), " leading ", WAttrib(c2, "leading"))
   write("not a string: ", err(Clone, w, 3))
   # Couple: w's canvas, w2's context itself.
   k := Couple(w, w2)
   WAttrib(k, "leading=9")
   write("couple: ", WAttrib(k, "size"), ", w2 leading ", WAttrib(w2, "leading"))
   write("uncouple: ", image(Uncouple(k) === k))
   write("again: ", err(Uncouple, k))
   write("uncoupled: ", err(WAttrib, k, "size"))
   write("w2 still: ", WAttrib(w2, "leading"))
   write("couple a string: ", err(Couple, "x", w2))
   # Closing one binding of a shared canvas closes the canvas for all.
   close(w)
   write("after close: ", err(WAttrib, c, "size"), ", ", err(Raise, c))
   close(w2)
   # A subwindow has a canvas and events of its own.
   p := open("parent", "g", "size=200,100") | stop("open failed")
   s := Clone(p, "g", "size=50,40", "pos=10,10")
   write("subwindow: ", WAttrib(s, "size"), " parent ", WAttrib(p, "size"))
   # Its text starts on the first line of its measured font.
   write("subwindow text at y ", WAttrib(s, "y"), ", ascent ", WAttrib(s, "ascent"), ", row ", WAttrib(s, "row"))
   write("clone with a closed second: ", err(Clone, p, w2))
   Pending(s, "s", 0, 0)
   write("queues: ", *Pending(s), " ", *Pending(p))
   # The other window builtins answer the window.
   every f := Raise | Lower | WFlush | Alert | WSync do
      writes(image(f), if f(p) === p then " W " else " other ")
   write(image(WSync()))
   write("WDefault: ", err(WDefault, p, "prog", "opt"), ", ", err(WDefault, p, "prog"))
   write("WindowContents: ", err(WindowContents, p))
   every writes(QueryPointer(p), " ")
   every writes(QueryPointer(), " ")
   write()
   write("QueryPointer of a string: ", err(QueryPointer, "x"))
   # A file that is not a window is an error, not &window; &window null
   # is an error too.
   write("not a window: ", err(Raise, &output))
   write("no &window: ", err(Raise))
   &window := p
   write("&window: ", if Raise() === p then "W " else "other ", WAttrib("label"))
   close(s)
   close(p)
end
