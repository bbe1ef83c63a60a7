# Attributes by name: sizes from rows and columns counted in the cells a
# context has before its window measures its font (8 x 16, ascent and
# descent 0), while the open window answers in the font's own cells; the
# queries a new window answers, the errors of unknown, read-only and
# malformed attributes, and values longer than the value buffer.
procedure show(w, names[])
   every n := !names do
      write(n, " = ", image(WAttrib(w, n)) | "fails")
end

procedure short(v)
   return if *image(v) > 30 then image(v)[1:20] || "..." || *v else image(v)
end

procedure try(w, a)
   &error := 1
   if r := WAttrib(w, a) then write(short(a), " gives ", short(r))
   else if &error = 1 then write(short(a), " fails")
   else write(short(a), ": error ", &errornumber, " ", short(&errorvalue))
end

procedure main()
   w := open("attribs", "g", "canvas=hidden", "rows=24", "columns=80") |
      stop("open failed: ", &errornumber)
   show(w, "size", "geometry", "canvas", "echo", "cursor", "pointer", "rgbmode", "display",
        "rows", "columns", "label", "inputmask", "clipw", "gamma", "fheight", "aa", "iconimage")
   every try(w, "ceol" | "ceol=1" | "fheight=3" | "image" | "Linewidth" | "nosuch=1" | "titlebar" |
             "pos=1, 2" | "pos=1,2x" | "pos=,2" | "size=0,10" | "geometry=100x200+-" | 3 | 2.5 | &null |
             repl("x", 5000))
   # Refused values fail without an error.
   every try(w, "cursor=On" | "cursor=onx" | "echo=1" | "rgbmode=36" | "width=0" | "rows=x" |
             "display=elsewhere" | "pointer=hand" | "canvas=big" | "titlebar=on" | "font=" || repl("f", 300))
   # Accepted values, then what the window answers.
   every try(w, "geometry=100x200" | "size=300,200" | "pos=10,20" | "posx=-5" | "geometry=+7-8" |
             "cursor=on" | "echo=off" | "pointer=ibeam" | "rgbmode=norm" | "inputmask=kcz" |
             "display=null" | "resize=on" | "x=5" | "y=7" | "row=2" | "col=3")
   show(w, "size", "pos", "posx", "posy", "geometry", "cursor", "echo", "pointer", "rgbmode",
        "inputmask", "resize", "x", "y", "row", "col")
   # A leading of 0 divides as if by 1; a font width of 8 stays.
   try(w, "leading=0")
   show(w, "rows", "row", "pointerrow")
   try(w, "leading=16")
   try(w, "rows=24")
   show(w, "height")
   # Labels take values of any length, a query answers them whole.
   WAttrib(w, "label=" || repl("ab", 150))
   write(*WAttrib(w, "label"), " ", WAttrib(w, "label")[1:5])
   WAttrib(w, "iconlabel=" || repl("c", 300))
   write(*WAttrib(w, "iconlabel"))
   # An assignment that fails generates nothing; the others do.
   every write(WAttrib(w, "cursor=maybe", "label=short", "size"))
   # The clipboard of the null back end is the process's own.
   WAttrib(w, "selection=one\ntwo\r\nthree")
   write(image(WAttrib(w, "selection")))
   # open refuses a value by failing, and an unknown name by error 145.
   write(image(open("x", "g", "cursor=On")) | ("open fails with " || &errornumber))
   &error := 1
   open("x", "g", "canvas=hidden", "nosuch=1")
   write("open: error ", &errornumber, " ", image(&errorvalue))
   &error := 1
   open("x", "g", "pos=1, 2")
   write("open: error ", &errornumber, " ", image(&errorvalue))
end
