# Texture canvases on the off-screen back end.  A 4 x 4 texture covers
# the whole window on a square with explicit texture coordinates, so each
# of its pixels shows as a 16 x 16 block; map() prints the texture as
# seen on screen, top row first (r red, g green, b blue, w white, k black).
global w

procedure letter(p)
   p ? { r := integer(tab(upto(','))); move(1); g := integer(tab(upto(','))); move(1); b := integer(tab(0)) }
   return if r > 40000 & g > 40000 & b > 40000 then "w"
      else if r > 40000 then "r" else if g > 40000 then "g" else if b > 40000 then "b" else "k"
end

procedure map(label)
   Refresh(w)
   writes(label, ":")
   every y := 8 to 56 by 16 do {
      writes(" ")
      every x := 8 to 56 by 16 do writes(letter(Pixel(w, x, y, 1, 1)))
   }
   write()
end

procedure try(label)
   write(label, ": ", &errornumber, " ", image(&errorvalue) | "-")
end

procedure main()
   &error := -1
   w := open("c", "gl", "size=64,64", "texmode=on") | stop("open failed: ", &errornumber)
   t := Texture(w, "4,c1,AAAAAAAAAAAAAAAA")
   WAttrib(w, "texcoord=0,0,1,0,1,1,0,1")
   FillPolygon(w, -0.5, -0.5, -1, 0.5, -0.5, -1, 0.5, 0.5, -1, -0.5, 0.5, -1)
   map("red")
   c := Clone(w, "gt", "fg=green", "bg=blue") | stop("clone failed")
   write("size ", WAttrib(c, "width"), "x", WAttrib(c, "height"), " ", WAttrib(c, "height", "width"))
   WAttrib(c, "label") | write("label fails")
   WAttrib(c, "windowlabel=x") | write("windowlabel= fails")
   WAttrib(c, "fg=red") | try("fg= on a texture")
   DrawPoint(c, 4, 0) | write("point at (width, 0) fails")
   DrawPoint(c, 0, 0)
   map("point")
   DrawLine(c, -2, 3, 5, 3)
   map("clipped line")
   DrawLine(c, 9, 9, 12, 12) | write("line outside fails")
   FillRectangle(c, 2, 1, 10, 10)
   map("fill past edges")
   EraseArea(c, 0, 0, 4, 4)
   map("erased")
   b := Clone(w, "gt", "buffer=on", "fg=white")
   DrawSegment(b, 0, 0, 3, 3)
   map("buffered")
   DrawPoint(c, 3, 0)
   map("flag set")
   # ReadImage: a larger image fails and leaves the pixels, a fitting one lands.
   big := open("big", "g", "canvas=hidden", "size=8,8", "bg=red") | stop("no 2D window")
   EraseArea(big)
   WriteImage(big, "big.gif") | stop("no gif")
   ReadImage(c, "big.gif") | write("larger image fails")
   map("unchanged")
   small := open("small", "g", "canvas=hidden", "size=2,1", "bg=red") | stop("no 2D window")
   EraseArea(small)
   WriteImage(small, "small.gif")
   ReadImage(c, "small.gif", 1, 2)
   map("read image")
   ReadImage(t, "small.gif", 2, 3)
   map("read onto record")
   # CopyArea from a 2D window onto the texture record.
   Fg(big, "green")
   FillRectangle(big, 0, 0, 1, 1)
   CopyArea(big, t, 0, 0, 2, 2, 0, 0)
   map("copy")
   CopyArea(big, t, 20, 20, 2, 2) | write("copy outside fails")
   DrawLine(c, 0, 0, 1, 1, 2) | try("odd line")
   DrawLine(t, 0, 0, 3, 0)
   map("line on record")
   DrawRectangle(c, 1, 1, 2, 2)
   map("outline")
   # From one texture to another and back through a canvas of the second.
   t2 := Texture(w, "4,c1,AAAAAAAAAAAAAAAA")
   c2 := Clone(t2)
   write("canvas of a record: ", WAttrib(c2, "width"))
   CopyArea(c, t2, 0, 0, 2, 2, 2, 2)
   CopyArea(c2, t, 2, 2, 2, 2, 2, 0)
   map("texture to texture")
   CopyArea(c2, t, 9, 9, 2, 2, 0, 0) | write("nothing to copy fails")
   t.texture_handle := 7
   DrawPoint(t, 0, 0) | try("point, handle outside")
   DrawLine(t, 0, 0, 1, 1) | try("line, handle outside")
   t.texture_handle := 0
   write(image(DrawLine(t, 0, 0, 3, 3)))
   close(big); close(small)
   remove("big.gif"); remove("small.gif")
end
