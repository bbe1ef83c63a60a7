# The pixels of a row as text: "." white, "R" red, "B" blue, "?" any other.
procedure row(w, y, x0, x1)
   s := ""
   every p := Pixel(w, x0, y, x1 - x0 + 1, 1) do
      s ||:= case p of {
         "65535,65535,65535": "."
         "65535,0,0": "R"
         "0,0,65535": "B"
         default: "?"
      }
   return s
end
