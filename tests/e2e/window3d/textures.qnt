# Textures of 3D windows on the off-screen back end: the texmode and
# texcoord attributes, Texture's sources and targets, and entries of the
# display list that name no texture.  A 2 x 2 texture covers the window
# on a square with explicit coordinates; look() reads its four quarters.
global w

procedure letter(p)
   p ? { r := integer(tab(upto(','))); move(1); g := integer(tab(upto(','))); move(1); b := integer(tab(0)) }
   return if r > 40000 & g > 40000 & b > 40000 then "w"
      else if r > 40000 then "r" else if g > 40000 then "g" else if b > 40000 then "b" else "k"
end

procedure look(label)
   Refresh(w)
   writes(label, ":")
   every y := 16 | 48 do {
      writes(" ")
      every x := 16 | 48 do writes(letter(Pixel(w, x, y, 1, 1)))
   }
   write()
end

procedure try(label)
   write(label, ": ", &errornumber, " ", image(&errorvalue) | "-")
end

record pair(a, b, c, d)

procedure main()
   &error := -1
   w := open("t", "gl", "size=64,64") | stop("open failed: ", &errornumber)
   write("texmode ", WAttrib(w, "texmode"), " texcoord ", WAttrib(w, "texcoord"))
   every m := "replace" | "on" | "blend" | "modulate" | "off" do
      write(m, " -> ", WAttrib(w, "texmode=" || m, "texmode"))
   WAttrib(w, "texmode=shiny") | try("texmode shiny")
   write("eight: ", WAttrib(w, "texcoord=0,0,1,0,1,1,0.5,1", "texcoord"))
   WAttrib(w, "texcoord=1,2,3") | try("three numbers")
   WAttrib(w, "texcoord=-1,2") | try("leading minus")
   write("auto: ", WAttrib(w, "texcoord=auto", "texcoord"))
   Texcoord(w, 1, 2, 3) | try("Texcoord 3")
   Texcoord(w) | try("Texcoord none")
   Texcoord(w, "other") | write("Texcoord other fails")
   e := Texcoord(w, "auto")
   write("Texcoord auto: ", e[1], " ", e[2], " ", e[3])

   WAttrib(w, "texture") | write("no texture yet")
   Texture(w) | try("Texture none")
   s1 := Texture(w, "2,c1,AAAA")
   s2 := Texture(w, "2,c1,AAAA")
   write("same string: ", s1.texture_handle, " ", s2.texture_handle)
   write("texture: ", WAttrib(w, "texture"))
   Texture(w, "4,c1,AAAAAAA") | write("seven pixels fail")
   write("eight pixels, blanks between: ", Texture(w, " 4 , c1, AA AA AA AA").texture_handle)
   write("bilevel 3 x 1: ", Texture(w, "3,#7").texture_handle)
   Texture(w, "/no/such/file.gif") | write("no file fails")
   Texture(w, s1, 99) | write("target outside the table fails")
   Texture(w, pair(1, 2, 3, 4)) | try("other record")
   DrawLine(pair(1, 2, 3, w), 0, 0, 1, 1) | try("DrawLine on another record")
   pic := open("pic", "g", "canvas=hidden", "size=2,2", "bg=green") | stop("no 2D window")
   EraseArea(pic)
   WriteImage(pic, "pic.gif") | stop("no gif")
   f1 := Texture(w, "pic.gif")
   f2 := Texture(w, "pic.gif")
   write("same file: ", f1.texture_handle = f2.texture_handle)
   write("texture: ", WAttrib(w, "texture"))
   fromwin := Texture(w, pic)
   write("from a window: ", fromwin.texture_handle, " \"", WAttrib(w, "texture"), "\"")
   write("attribute: ", WAttrib(w, "texture=2,c1,GGGG", "texture"))
   e := WindowContents(w)[-1]
   write(type(e), " ", e.texture_handle, " ", type(e.window_binding))
   WAttrib(w, "texture=/no/such/file.gif") | write("attribute with no file fails")

   WAttrib(w, "texmode=on", "texcoord=0,0,1,0,1,1,0,1")
   Texture(w, s1)
   FillPolygon(w, -0.5, -0.5, -1, 0.5, -0.5, -1, 0.5, 0.5, -1, -0.5, 0.5, -1)
   look("red")
   Texture(w, "2,c1,AGgA", s1)
   look("replaced at the next redraw")
   Texture(w, pic, s1)
   look("a window's pixels")
   # A handle outside the table binds nothing; the rest still draws.
   every r := !WindowContents(w) do
      if type(r) == "gl_texture" then r.texture_handle := 1000
   look("handle 1000")
   # The table grows past its first 64 entries.
   every 1 to 70 do h := Texture(w, "1,c1,A").texture_handle
   write("after 70 more: ", h)
   look("still drawing")
   # A texture given to open is loaded once the canvas exists.
   v := open("t2", "gl", "size=64,64", "texture=pic.gif") | stop("open failed: ", &errornumber)
   write("at open: ", WAttrib(v, "texture"), " ", WindowContents(v)[-1].texture_handle)
   remove("pic.gif")
   u := open("t3", "gl", "size=64,64", "texture=pic.gif") | stop("open failed: ", &errornumber)
   write("a file loaded before is not read again: ", WindowContents(u)[-1].texture_handle)
   open("t4", "gl", "size=64,64", "texture=/no/such/file.gif") | write("a texture that cannot be read fails open")
   a := WindowContents(v)[-1]
   close(v)
   DrawLine(a, 0, 0, 1, 1) | write("a texture of a closed window fails")
end
