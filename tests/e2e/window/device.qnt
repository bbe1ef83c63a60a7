# What the screen is, as the back end answers it, and the pointer moved
# by setting its position: on X11 the server's pointer goes there.
procedure main(args)
   w := open("device", "g", "size=200,100", "pos=40,30", "font=mono,10") | stop("open failed")
   write("depth ", WAttrib(w, "depth"), " display ", WAttrib(w, "displaywidth"), " x ",
         WAttrib(w, "displayheight"))
   WAttrib(w, "pointerx=17", "pointery=23") | write("pointerx and pointery refused")
   write("pointer ", WAttrib(w, "pointerx"), ",", WAttrib(w, "pointery"))
   # With an origin offset the position is in the window's own coordinates.
   WAttrib(w, "dx=10", "dy=5", "pointerx=3", "pointery=4")
   write("with dx 10, dy 5: ", WAttrib(w, "pointerx"), ",", WAttrib(w, "pointery"))
   WAttrib(w, "dx=0", "dy=0", "pointercol=3", "pointerrow=2")
   write("column 3, row 2: ", WAttrib(w, "pointercol"), ",", WAttrib(w, "pointerrow"),
         if WAttrib(w, "pointerx") = 2 * WAttrib(w, "fwidth") then " at x 2 columns in" else " elsewhere")
   # Where the server's pointer is checked.
   WAttrib(w, "pointerx=17", "pointery=23")
   flush(&output)
   if args[1] == "wait" then {
      close(open("waiting", "w"))
      while stat("waiting") do delay(20)
   }
   close(w)
end
