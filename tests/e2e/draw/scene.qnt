# A scene of every primitive, drawn on a shown window: Pixel's values are
# written to scene.txt, and the test compares them with the screenshot the
# X server gives, so the screen shows exactly the canvas Pixel reads.
# With gamma 1 each 16-bit component is 257 times its byte.
procedure main(args)
   w := open("scene", "g", "size=64,48", "gamma=1.0", "fg=red") | stop("open failed")
   DrawLine(w, 1, 1, 20, 6, 30, 1)
   DrawSegment(w, 0, 46, 63, 40)
   DrawRectangle(w, 33, 1, 10, 6)
   FillRectangle(w, 45, 1, 8, 6)
   DrawArc(w, 1, 9, 16, 12, 0.5, 4)
   FillArc(w, 19, 9, 14, 14, 1, 2)
   DrawCircle(w, 42, 16, 6)
   FillCircle(w, 56, 16, 5, 0, &pi)
   DrawPolygon(w, 2, 25, 12, 25, 7, 33)
   FillPolygon(w, 14, 25, 24, 33, 14, 33, 24, 25)
   DrawCurve(w, 26, 26, 32, 34, 38, 26, 44, 34)
   DrawPoint(w, 46, 26, 48, 28, 50, 30)
   Fg(w, "dark green")
   DrawString(w, 2, 44, "Qa")
   w2 := open("scene2", "g", "size=64,48", "canvas=hidden", "fg=blue", "fillstyle=textured",
              "pattern=checkers") | stop("open failed")
   FillRectangle(w2, 52, 24, 10, 10)
   CopyArea(w2, w, 50, 22, 14, 14, 50, 33)
   EraseArea(w, 60, 44, 4, 4)
   close(w2)
   out := open("scene.txt", "w") | stop("cannot write scene.txt")
   every write(out, Pixel(w))
   close(out)
   write("drawn")
   flush(&output)
   if args[1] == "wait" then {
      close(open("waiting", "w"))
      while stat("waiting") do delay(20)
   }
   close(w)
end
