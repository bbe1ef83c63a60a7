# A textured cube on a virtual X server: with texmode on, an image string
# of red pixels given to Texture before DrawCube colours its faces red,
# lit or not; then a texture canvas over the same entry turns them green
# on screen.  The script reads the screenshots.
procedure main()
   w := open("texcube", "gl", "size=200,200", "texmode=on") | stop("open failed: ", &errornumber)
   Texture(w, "4,c1,AAAA")
   PushTranslate(w, 0, 0, -3)
   Rotate(w, 30, 1, 1, 0)
   DrawCube(w, 0, 0, 0, 1)
   PopMatrix(w)
   Refresh(w)
   Pending(w)
   close(open("ready", "w"))
   until close(open("shot1", "r")) do delay(10)
   c := Clone(w, "gt", "fg=green")
   DrawLine(c, 0, 0, 3, 0)
   Pending(w)
   close(open("ready2", "w"))
   until close(open("shot2", "r")) do delay(10)
   close(w)
end
