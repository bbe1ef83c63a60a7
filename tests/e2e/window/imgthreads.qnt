# Four threads write and read GIF and BMP files at the same time: the GIF
# codec and the BMP writer share process-wide state under one lock, so
# every file must read back as what its own thread drew.
procedure churn(id, n)
   local w, i, f, want
   w := open("img" || id, "g") | return "open failed: " || &errornumber
   every i := 1 to n do {
      # A thread's own pattern: the row of c1 keys picks its colours.
      DrawImage(w, 0, 0, "4,c1," || ("0" | "9" | "A" | "a")[id] || "00" || ("z" | "Z" | "M" | "m")[id])
      want := []
      every put(want, Pixel(w, 0, 0, 4, 1))
      every f := ("t" || id || "." || ("gif" | "bmp")) do {
         WriteImage(w, f, 0, 0, 4, 1) | return "cannot write " || f
         DrawImage(w, 0, 0, "4,g2,1111")
         ReadImage(w, f, 0, 0) | return "cannot read " || f
         every k := 1 to 4 do
            if Pixel(w, k - 1, 0, 1, 1) ~== want[k] then return f || " read back wrong at " || k
      }
   }
   close(w)
   return "ok"
end

procedure main(args)
   n := integer(args[1]) | 40
   L := []
   every id := 1 to 4 do put(L, spawn(create churn(id, n)))
   every t := !L do {
      wait(t)
      write(@t | "no result")
   }
end
