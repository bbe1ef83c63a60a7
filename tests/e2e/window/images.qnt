# Image files on the canvas: what ReadImage puts there, what WriteImage
# saves of it, and the files and rectangles both refuse by failing.
procedure try(label, e)
   write(label, ": ", if @e then "ok" else "failed")
end

procedure main(args)
   if args[1] == "huge" then {
      # Only the files that claim huge sizes, for a measure of the memory
      # reading them takes.
      w := open("huge", "g") | stop("open failed: ", &errornumber)
      try("65535 x 65535 GIF", create ReadImage(w, "huge.gif"))
      try("2^31 pixel BMP", create ReadImage(w, "huge.bmp"))
      return
   }
   w := open("images", "g") | stop("open failed: ", &errornumber)
   try("red3.bmp at the origin", create ReadImage(w, "red3.bmp"))
   try("write 3 x 1 as BMP", create WriteImage(w, "t.bmp", 0, 0, 3, 1))
   try("write white 2 x 2 as GIF", create WriteImage(w, "t.gif", 100, 100, 2, 2))
   try("red3.bmp at 20,0", create ReadImage(w, "red3.bmp", 20, 0))
   try("read t.gif over it", create ReadImage(w, "t.gif", 20, 0))
   try("PNG named picture.Gif at 30,0", create ReadImage(w, "picture.Gif", 30, 0))
   try("transparent GIF with its left column cut off", create ReadImage(w, "clear.gif", -1, 0))
   try("GIF wholly outside", create ReadImage(w, "clear.gif", 5000, 5000))
   try("GIF partly outside", create ReadImage(w, "picture.Gif", -1, 1))
   try("a file no reader knows", create ReadImage(w, "junk.png"))
   try("a file that is not there", create ReadImage(w, "absent.gif"))
   try("65535 x 65535 GIF", create ReadImage(w, "huge.gif"))
   try("2^31 pixel BMP", create ReadImage(w, "huge.bmp"))
   try("RLE4 with a negative height", create ReadImage(w, "neg.bmp"))
   try("canvas as BMP", create WriteImage(w, "canvas.bmp", 0, 0, 40, 2))
   try("rectangle sticking out", create WriteImage(w, "out.bmp", -2, -1, 4, 3))
   try("rectangle wholly outside", create WriteImage(w, "none.bmp", 5000, 0, 4, 4))
   try("rectangle of width 0", create WriteImage(w, "none.bmp", 0, 0, 0, 4))
   try(".JPG", create WriteImage(w, "u.JPG", 0, 0, 8, 8))
   try(".Jpg", create WriteImage(w, "v.Jpg", 0, 0, 8, 8))
   try(".png", create WriteImage(w, "w.png", 0, 0, 8, 8))
   try("a directory", create WriteImage(w, "./", 0, 0, 8, 8))
   &error := 1
   ReadImage(w)
   write("no name: ", &errornumber, " ", image(&errorvalue))
   &error := 1
   WriteImage(w, "x.bmp", "left")
   write("x not an integer: ", &errornumber, " ", image(&errorvalue))
   write(image(WriteImage(w, "y.gif", 0, 0, 1, 1)) == image(w))
   close(w)
   # A window opened with an image takes its size and shows it.
   w := open("picture", "g", "image=picture.Gif") | stop("open with image failed: ", &errornumber)
   WriteImage(w, "opened.bmp") | write("opened.bmp: not written")
   close(w)
   &error := 1
   open("none", "g", "image=absent.png")
   write("open with an unreadable image: ", &errornumber)
end
