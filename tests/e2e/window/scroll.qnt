# A window that scrolled at every line feed for many lines holds, pixel
# for pixel, what one that never scrolled holds with the last lines
# written; so it stays after line feeds with the cursor below the window
# and with a leading taller than the line, after drawing on it, copying
# within it and between windows, in the image files written from it, once
# it has grown and once it has shrunk below its canvas.  Under X the screen shows the canvas as WriteImage
# reads it.
procedure differ(a, b)
   local w, h, pa, pb, p, i
   w := WAttrib(a, "width")
   h := WAttrib(a, "height")
   if w ~= WAttrib(b, "width") | h ~= WAttrib(b, "height") then return "sizes differ"
   pa := create Pixel(a, 0, 0, w, h)
   pb := create Pixel(b, 0, 0, w, h)
   i := 0
   while p := @pa do {
      if p ~== @pb then return "differ at " || i % w || "," || i / w
      i +:= 1
   }
   return "same"
end

procedure pixels(w, x, y, width, height)
   local s
   s := ""
   every s ||:= Pixel(w, x, y, width, height) || ";"
   return s
end

procedure contents(name)
   local f, s
   f := open(name, "ru") | stop("cannot open ", name)
   s := ""
   while s ||:= reads(f, 65536)
   close(f)
   return s
end

procedure main(args)
   every size := "rows=6" | "size=170,95" do {
      a := open("scroll", "g", size, "columns=24") | stop("open failed")
      b := open("straight", "g", size, "columns=24", "canvas=hidden") | stop("open failed")
      n := WAttrib(a, "rows")
      every i := 1 to 100 do write(a, "line ", i, " of the text")
      every i := 101 - n + 1 to 100 do write(b, "line ", i, " of the text")
      write(size, ": ", WAttrib(a, "size"), " after 100 lines: ", differ(a, b))

      every w := a | b do {
         GotoXY(w, 3, WAttrib(w, "height") + 30)
         every 1 to 3 do write(w, "below")
      }
      write("line feeds below the window: ", differ(a, b))
      every w := a | b do {
         WAttrib(w, "leading=23")
         every i := 1 to 9 do write(w, "tall ", i)
         WAttrib(w, "leading=" || WAttrib(w, "fheight"))
         every i := 1 to 7 do write(w, "again ", i)
      }
      write("a taller leading: ", differ(a, b))

      every w := a | b do {
         Fg(w, "red")
         DrawString(w, 20, 30, "drawn")
         FillRectangle(w, 90, 5, 25, 50)
         DrawLine(w, 0, 0, 160, 80)
         CopyArea(w, 0, 10, 80, 40, 20, 30)
         CopyArea(w, 20, 30, 80, 40, 0, 5)
      }
      CopyArea(a, b, 0, 0, 40, 40, 100, 30)
      CopyArea(a, a, 0, 0, 40, 40, 100, 30)
      write("drawn and copied: ", differ(a, b))
      every w := a | b do
         every WriteImage(w, WAttrib(w, "label") || "." || ("bmp" | "png" | "gif"))
      every e := "bmp" | "png" | "gif" do
         write(e, " files alike: ", if contents("scroll." || e) == contents("straight." || e) then "yes" else "no")

      if args[1] == "shot" & size == "rows=6" then {
         WriteImage(a, "canvas.png")
         WSync(a)
         close(open("waiting", "w"))
         while stat("waiting") do delay(20)
      }

      every w := a | b do {
         WAttrib(w, "size=260,150")
         every i := 1 to 3 do write(w, "grown ", i)
      }
      write("grown to ", WAttrib(a, "size"), ": ", differ(a, b))

      # Shrunk, the canvas keeps its size: only the window's rows turn, and
      # the rows below it show again as they were once it grows back.
      below := pixels(a, 0, 98, 260, 52)
      WAttrib(a, "size=200,98", "fg=black")
      GotoRC(a, 1, 1)
      every i := 1 to 30 do write(a, "shrunk ", i)
      c := open("fresh", "g", "size=200,98", "canvas=hidden") | stop("open failed")
      every i := 25 to 30 do write(c, "shrunk ", i)
      write("shrunk to ", WAttrib(a, "size"), ": ", differ(a, c))
      WAttrib(a, "size=260,150")
      write("grown back: the rows below ", if pixels(a, 0, 98, 260, 52) == below then "kept" else "changed")
      close(a, b, c)
   }
end
