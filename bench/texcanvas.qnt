# texcanvas: 10,000 DrawLine calls on a 256 x 256 texture canvas drawn
# at once (each marks the texture changed), then one Refresh of the 3D
# window showing it; compare with texcanvas.py, which replaces the
# texture through PyOpenGL after every line.  Run it with DISPLAY set
# (Xvfb will do) or on the null back end.
procedure main(args)
   local n, w, c, i
   n := integer(args[1]) | 10000
   w := open("texcanvas", "gl", "size=256,256", "texmode=on") | stop("no window: ", &errornumber)
   Texture(w, "256,g2," || repl("1", 256 * 256)) | stop("no texture")
   DrawCube(w, 0, 0, -2, 1)
   c := Clone(w, "gt", "fg=black") | stop("no canvas")
   every i := 0 to n - 1 do
      DrawLine(c, i * 7 % 256, i * 13 % 256, i * 29 % 256, i * 31 % 256)
   Refresh(w)
   write("texcanvas ", n, " ", WAttrib(c, "width"))
   close(w)
end
