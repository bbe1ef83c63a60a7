# Files Pillow made are read onto the canvas and saved as PNG for it to
# check; files we write from the canvas are read back by Pillow.
procedure put(w, file, x, y)
   ReadImage(w, file, x, y) | write(file, ": not read")
end

procedure main()
   w := open("imgpillow", "g") | stop("open failed: ", &errornumber)
   # An untouched white canvas of 9 million pixels: a run of one colour
   # long enough for its strings to use up 4096 codes.
   r := open("run", "g", "size=3000,3000", "canvas=hidden") | stop("open failed: ", &errornumber)
   WriteImage(r, "run.gif") | write("run.gif: not written")
   # Read back over a black canvas, it must whiten all of it again.
   Fg(r, "black"); FillRectangle(r)
   put(r, "run.gif", 0, 0)
   WriteImage(r, "runback.png") | write("runback.png: not written")
   close(r)
   put(w, "c300.png", 0, 0)
   every f := "c300.gif" | "ours.png" do
      WriteImage(w, f, 0, 0, 30, 10) | write(f, ": not written")
   put(w, "smooth.png", 200, 0)
   WriteImage(w, "ours.jpg", 200, 0, 32, 32) | write("ours.jpg: not written")
   # 300 colours in only six cells of the cube: a table of 8.
   put(w, "cells6.png", 0, 40)
   WriteImage(w, "cells6.gif", 0, 40, 30, 10) | write("cells6.gif: not written")
   put(w, "c300.gif", 0, 20)
   WriteImage(w, "c300back.png", 0, 20, 30, 10)
   put(w, "pil.gif", 100, 0)
   WriteImage(w, "pilgif.png", 100, 0, 4, 9)
   put(w, "pil8.bmp", 120, 0)
   WriteImage(w, "pil8back.png", 120, 0, 5, 3)
   put(w, "alpha.png", 140, 0)
   WriteImage(w, "alphaback.png", 140, 0, 3, 2)
   put(w, "pil.jpg", 160, 0)
   WriteImage(w, "pilback.png", 160, 0, 16, 16)
   close(w)
end
