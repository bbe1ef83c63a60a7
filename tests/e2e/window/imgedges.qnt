# Files at the edges of their formats, read onto the canvas; Pixel shows
# where their pixels went.
procedure row(w, x, y, n)
   s := ""
   every s ||:= Pixel(w, x, y, n, 1) || " "
   return s
end

procedure main(args)
   if args[1] == "write" then {
      # 4 x 2: black but for the top row's right half and the bottom
      # row's last pixel, so that no other turn or mirror gives the same.
      w := open("plain", "g") | stop("open failed")
      DrawImage(w, 0, 0, "4,c1,00~~000~")
      WriteImage(w, "plain.jpg", 0, 0, 4, 2) | stop("cannot write plain.jpg")
      close(w)
      return
   }
   # With gamma 1 Pixel answers each byte times 257, so the 5-bit blue
   # of 16 shows as its 8-bit scaling exactly.
   w := open("edges", "g", "gamma=1.0") | stop("open failed")
   ReadImage(w, "rgb555.bmp", 0, 0) | write("rgb555.bmp: failed")
   write("16-bit BMP without masks: ", row(w, 0, 0, 2), "/ ", row(w, 0, 1, 2))
   ReadImage(w, "short.gif", 10, 0) | write("short.gif: failed")
   every write("GIF without an end code, row ", y := 0 to 2, ": ", row(w, 10, y, 2))
   ReadImage(w, "inter3.gif", 20, 0) | write("inter3.gif: failed")
   every write("interlaced GIF, row ", y := 0 to 2, ": ", row(w, 20, y, 1))
   # A name of no known ending is tried as JPEG first.
   write("photo.jpeg: ", if ReadImage(w, "photo.jpeg", 30, 0) then "read" else "failed")
   close(w)
   # The window takes the turned image's size.
   w := open("turned", "g", "image=rot.jpg") | stop("open with rot.jpg failed")
   WriteImage(w, "turned.bmp") | stop("cannot write turned.bmp")
   close(w)
end
