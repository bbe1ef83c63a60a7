# Graphics-context settings through WAttrib: fonts and their metrics,
# colours, line styles, drawing operations, patterns and gamma, each
# accepted one answering as given, each refused one leaving the setting.
procedure try(w, a)
   &error := 1
   if r := WAttrib(w, a) then return "ok"
   return if &error = 1 then "fails" else "error " || &errornumber || " " || image(&errorvalue)
end

procedure main()
   w := open("context", "g", "canvas=hidden") | stop("open failed")
   write("default: ", WAttrib(w, "font"), " ", WAttrib(w, "fheight"), " ", WAttrib(w, "fwidth"))
   every write(image(r := WAttrib(w, "font=sans,12", "font", "fheight", "ascent", "descent", "fwidth", "leading")))
   every f := "Helvetica,bold,italic,14" | "Mono" | "serif,10,12" | "sans,demi,bold" | "typewriter,bold" do
      write(f, ": ", try(w, "font=" || f), " -> ", WAttrib(w, "font"), " ", WAttrib(w, "fheight"))
   write("aa: ", WAttrib(w, "aa"))

   every c := "#f00" | "dark red" | "translucent green" | "#f0000" | "pale" | "very red" | "255,0,0" do
      write("fg ", c, ": ", try(w, "fg=" || c), " -> ", WAttrib(w, "fg"), "; bg: ",
            try(w, "bg=" || c), " -> ", WAttrib(w, "bg"))
   write("linestyle striped: ", try(w, "linestyle=striped"), " -> ", WAttrib(w, "linestyle"))
   write("linestyle wavy: ", try(w, "linestyle=wavy"), " -> ", WAttrib(w, "linestyle"))
   write("drawop xor: ", try(w, "drawop=xor"), " -> ", WAttrib(w, "drawop"))
   write("drawop sideways: ", try(w, "drawop=sideways"), " -> ", WAttrib(w, "drawop"))
   write("drawop reverse: ", try(w, "drawop=reverse"), " -> ", WAttrib(w, "drawop"))
   write("fillstyle: ", try(w, "fillstyle=textured"), " -> ", WAttrib(w, "fillstyle"))
   every p := "4,#5A5A" | "8,#FF" | "grid" | "8,1,x" | "nosuch" do
      write("pattern ", p, ": ", try(w, "pattern=" || p), " -> ", WAttrib(w, "pattern"))
   every g := "0" | "2x" | "1.5" do
      write("gamma ", g, ": ", try(w, "gamma=" || g), " -> ", WAttrib(w, "gamma"))
   write("reverse: ", try(w, "reverse=on"), " -> ", WAttrib(w, "reverse"))
   # A refused pattern given to open is not remembered either.
   &error := 1
   v := open("second", "g", "canvas=hidden", "pattern=8,#FF")
   write("open with 8,#FF: ", image(v), " ", &errornumber)
   v := open("third", "g", "canvas=hidden", "pattern=4,#5A5A") | stop("open failed")
   write("open with 4,#5A5A: ", WAttrib(v, "pattern"))
   # Palettes of a true-colour display cannot be changed.
   write("NewColor: ", (NewColor(w, "red") & "made") | "fails")

   # The fixed font keeps fixed pitch, also in a clone, which measures the
   # same face again.
   WAttrib(w, "font=fixed")
   c := Clone(w)
   every x := w | c do {
      GotoXY(x, 0, 20)
      writes(x, "iiii")
      a := WAttrib(x, "x")
      writes(x, "WWWW")
      write(if x === w then "window" else "clone", ": ", a, " ", WAttrib(x, "x") - a, " ",
            4 * WAttrib(x, "fwidth"), " ", WAttrib(x, "font"))
   }
   close(w)
end
