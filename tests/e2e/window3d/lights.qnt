# Lights, the material and the 3D line width on the off-screen back end:
# what each setting reads back and which entries it leaves in the display
# list.
procedure show(w)
   every e := !WindowContents(w) do {
      writes(" ", e[1] | "?")
      every writes(" ", image(e[2 to *e]))
      write()
   }
end

procedure main()
   w := open("l", "gl", "size=64,64") | stop("open failed: ", &errornumber)
   write(WAttrib(w, "light1=on, diffuse red") | "light1 failed")
   write(WAttrib(w, "light1"))
   write(WAttrib(w, "light3"))
   write(WAttrib(w, "light"))
   write(WAttrib(w, "light2=on, glow red") | "glow fails")
   write(WAttrib(w, "light2=diffuse nocolour") | "bad colour fails")
   write(WAttrib(w, "light2=position 1,2") | "short position fails")
   write(WAttrib(w, "light2=off, position 0, 0, 1; ambient white"))
   write(WAttrib(w, "light2"))
   write(WAttrib(w, "fg=red"))
   write(WAttrib(w, "fg"))
   write(Fg(w, "shininess 30"))
   write(WAttrib(w, "fg=ambient blue;"))
   write(WAttrib(w, "fg=ambient") | "ambient alone fails")
   write(WAttrib(w, "fg=specular white; emission black") )
   write(Fg(w))
   write(WAttrib(w, "linewidth=0"))
   write(WAttrib(w, "linewidth=-1") | "linewidth -1 fails")
   show(w)
   Refresh(w)
   write("after refresh: ", Fg(w))
   # Lights given to open come before the rendering context and still hold.
   v := open("l2", "gl", "size=64,64", "light2=on, diffuse green") | stop("open failed: ", &errornumber)
   write(WAttrib(v, "light2"))
   open("l3", "gl", "size=64,64", "light2=glow") | write("a bad light at open fails it")
end
