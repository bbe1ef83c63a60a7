# Colours, palettes, fonts, text widths, patterns and clipping as the
# builtins set and answer them.
procedure main()
   w := open("colours", "g", "size=40,20", "canvas=hidden") | stop("open failed")
   write("g16       ", PaletteChars("g16"))
   write("*c6       ", *PaletteChars("c6"), " *c5 ", *PaletteChars("c5"), " *c1 ", *PaletteChars(),
         " ", PaletteChars(w, "c2"), " g70 ", image(PaletteChars("g70")[65:71]))
   write("c2 red    ", PaletteKey("c2", "red"), " c1 red ", PaletteKey("c1", "red"), " c4 blue ",
         PaletteKey(w, "c4", "blue"))
   write("c1 3      ", PaletteColor("c1", "3"), "  c2 w ", PaletteColor(w, "c2", "w"))
   write("ColorValue ", ColorValue("translucent green"), "  ", ColorValue(w, "red"))
   write("light blue ", ColorValue("Light-Blue") == ColorValue("light blue"))
   every write(image(PaletteChars("c7") | PaletteChars(7) | "c7 and 7 fail"))
   write(image(PaletteColor("c1", "~") | "c1 ~ fails"))
   write(image(ColorValue("no such colour") | "no such colour fails"))
   write(image(ColorValue(-3) | "a mutable colour without one fails"))

   write("Fg        ", Fg(w), " ", Fg(w, "blue"), " ", Fg(w), " ", image(Fg(w, "nonesuch") | "refused"), " ", Fg(w))
   write("Bg        ", Bg(w), " ", Bg(w, "light gray"))
   write("NewColor  ", image(NewColor(w, "red") | "fails on a true-colour display"))
   write("FreeColor ", image(FreeColor(w, -1, 3, "red")) == image(w))
   write("Color(-1) ", image(Color(w, -1) | "fails"))

   f := Font(w)
   write("Font      ", f, " ", Font(w, "mono,10"), " ", Font(w), " ", image(Font(w, "serif,10,12") | "two sizes refused"))
   write("TextWidth ", TextWidth(w, "abc") = 3 * TextWidth(w, "a"), " ", TextWidth(w, ""), " ",
         TextWidth(w, 123) = TextWidth(w, "123"))
   write("Pattern   ", image(Pattern(w, "gray")) == image(w), " ", image(Pattern(w, "4,#5A5A")) == image(w))

   # Clip answers the window; the attributes show the rectangle it set,
   # Clip(w, 0, 0) the rest of the canvas, and no clipping as null.
   every c := [3, 2, 4, 5] | [0, 0] | [] do {
      r := Clip ! push(copy(c), w)
      s := ""
      every s ||:= image(WAttrib(w, "clipx" | "clipy" | "clipw" | "cliph")) || " "
      write("Clip ", left(*c, 2), image(r) == image(w), " ", s)
   }

   every e := !["Color(w)", "Color(w, -1, 5)", "Color(w, -1, 2, 3)", "PaletteColor(\"c1\", \"ab\")",
                "PaletteColor(\"c1\")", "PaletteChars([])", "TextWidth(w)", "Pattern(w)",
                "Pattern(w, \"nonesuch\")", "Pattern(w, \"8,1,2,3\")", "Clip(w, \"x\")", "FreeColor(w)",
                "Fg(w, [])"] do {
      &error := 1
      r := &null
      r := case e of {
         "Color(w)": Color(w)
         "Color(w, -1, 5)": Color(w, -1, 5)
         "Color(w, -1, 2, 3)": Color(w, -1, 2, 3)
         "PaletteColor(\"c1\", \"ab\")": PaletteColor("c1", "ab")
         "PaletteColor(\"c1\")": PaletteColor("c1")
         "PaletteChars([])": PaletteChars([])
         "TextWidth(w)": TextWidth(w)
         "Pattern(w)": Pattern(w)
         "Pattern(w, \"nonesuch\")": Pattern(w, "nonesuch")
         "Pattern(w, \"8,1,2,3\")": Pattern(w, "8,1,2,3")
         "Clip(w, \"x\")": Clip(w, "x")
         "FreeColor(w)": FreeColor(w)
         "Fg(w, [])": Fg(w, [])
      }
      write(left(e, 28), if &error = 0 then "error " || &errornumber || " " || (image(&errorvalue) | "none")
                          else if /r then "fails" else "ok")
   }
end
