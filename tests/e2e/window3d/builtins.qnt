# The 3D builtins on the off-screen back end: what each records in the
# display list, the camera, and the errors of their argument checks.
procedure show(w)
   every e := !WindowContents(w) do {
      writes(" ", e[1] | "?")
      every writes(" ", image(e[2 to *e]))
      write()
   }
end

procedure try(label, e)
   write(label, ": ", &errornumber, " ", image(&errorvalue) | "-")
end

procedure main()
   &error := -1
   w := open("b", "gl") | stop("open failed: ", &errornumber)
   write(Eye(w))
   write(Eye(w, 1, &null, 3))
   WSection(w, "a")
   DrawCube(w, 0, 0, -5, 1)
   write(image(WSection(w)))
   DrawTorus(w, 0, 0, -5, 1) | try("torus 4")
   DrawTorus(w) | try("torus 0")
   DrawTorus(w, 0, 0, -5, 1, 2, 0, 0, -6, "1.5", 3)
   DrawDisk(w, 0, 0, -5, 1, 2)
   DrawDisk(w, 0, 0, -5, 1, 2, 45, 90, 1) | try("disk 8")
   DrawCylinder(w, 0, 0, -5, "x", 1, 1) | try("cylinder")
   PopMatrix(w) | try("pop")
   write(image(PopMatrix(w, 0)))
   every write(image(PushTranslate(w, 1, 2, 3)))
   Rotate(w, 90, 0, 1, 0)
   Scale(w, 2, 2, 2, 1) | try("scale 4")
   PopMatrix(w)
   IdentityMatrix(w)
   MatrixMode(w) | try("matrixmode none")
   MatrixMode(w, "x") | try("matrixmode x")
   MatrixMode(w, "modelview")
   MultMatrix(w, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0) | try("multmatrix 15")
   MultMatrix(w, [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1])
   Normals(w, 0, 0, 1)
   WSection(w, "a", "b") | write("section with two names fails")
   show(w)
   # The 2D drawing builtins record real arrays, dim numbers a vertex.
   every e := DrawLine(w, 0, 0, -5, 1, 1, -5) | DrawPolygon(w, [0, 0, -5, 1, 0, -5, 0, 1, -5]) |
         FillPolygon(w, 0, 0, -5, 1, 0, -5, 0, 1, -5) | DrawPoint(w, 0, 0, -5) |
         DrawSegment(w, 0, 0, -5, 1, 1, -5) do
      write(e[1], " ", e[2], " ", *e[3], " ", e[3][2])
   DrawLine(w, 0, 0, -5) | try("line of one vertex")
   DrawSegment(w, 0, 0, -5, 1, 1, -5, 2, 2, -5) | try("segment of three vertices")
   DrawPoint(w, 0, "x", -5) | try("point not numeric")
   r := DrawString(w, 1, 2, -5, "hi")
   write(r.name, " ", r.code, " ", r.x, " ", r.str)
   write(*WindowContents(w), " entries, then erased: ", image(EraseArea(w)), " ", *WindowContents(w))
   # A 3D builtin on a 2D window, and on a window that is not one.
   v := open("flat", "g") | stop("open failed: ", &errornumber)
   DrawCube(v, 0, 0, 0, 1) | try("2D window")
   WindowContents(v) | try("2D contents")
   DrawCube("w", 0, 0, 0, 1) | try("not a window")
   close(v)
   close(w)
   DrawCube(w, 0, 0, 0, 1) | write("closed window fails")
end
