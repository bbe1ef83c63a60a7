# The tool's class library and the failures of its conversion: what the
# decoder refuses, what the encoder writes for the values it meets, and how
# the option parser reads a command line.  The last case ends the program
# through the option parser's own message.
link migrate, options

record plain(a)

procedure show(s)
   local x, e
   if x := CustomDecode(create_converterset(), s).decode() then {
      e := CustomEncode().encode(x) | "(no encoding)"
      write(left(image(s), 58), " -> ", e)
   }
   else
      write(left(image(s), 58), " fails")
end

procedure show_opts(l)
   local args, opts, k
   args := copy(l)
   opts := options(args, "o:n+r.v")
   writes(left(image_list(l), 30), " ->")
   every k := !sort(opts) do
      writes(" ", k[1], "=", image(k[2]))
   write("  rest ", image_list(args))
end

procedure image_list(l)
   local s
   s := "["
   every s ||:= image(!l) || ","
   return s[1:-1] || "]"
end

procedure main()
   local s, t, b, c
   write("--- decoding")
   every show("" | "bogus" | "null" | "null|null" | "integer" | "integer|-35" | "integer|1.5" |
              "integer|12a" | "real|2.5e3" | "real|x" | "string|" | "string|a\\124\\255" |
              "string|a\\12" | "string|\\256" | "string|\\0a1" | "list|0" | "list|2|null" |
              "list|x" | "list|-1" | "list|1|1" | "1" | "list|1|2" | "table|null|1|integer|1|1" |
              "table|1|0" | "object|Foo|1|k" | "object|Foo|x" | "object|Foo|1|k|null|" |
              "object|Foo|1|k\\124|string|v\\124" |
              "object|CanvasPanel|1|Components|string|x" |
              "object|CanvasPanel|1|Components|list|1|string|x" |
              "object|CanvasPanel|1|Components|list|1|object|Foo|0" |
              "object|CanvasButton|2|Name|list|0|Var Category|null" |
              "object|CanvasButton|2|Name|integer|5|Var Category|null" |
              "object|CanvasMenu|2|Name|list|0|Var Category|null" |
              "object|CanvasButton|1|Var Category|string|1")

   write("--- encoding")
   s := string(&cset)
   t := CustomDecode(create_converterset(), Encode().encode(s)).decode()
   write("every byte comes back: ", if t == s then "yes" else "no")
   write("a cset: ", image(Encode().encode('abc')) | "fails")
   write("a plain record: ", image(Encode().encode(plain(1))) | "fails")
   b := StringBuf()
   b.add("x")
   write("an object: ", Encode().encode([b, b]))
   c := Decode("object|StringBuf|1|l|list|3|string|a|integer|1|string|c").decode()
   write("decoded into its class: ", classname(c), " ", c.get_string())
   Decode("object|StringBuf|1|nosuch|null").decode() | write("an unknown member fails")
   Decode("object|nosuchclass|0").decode() | write("an unknown class fails")
   t := table(); t[1] := t
   write("a table holding itself: ", Encode().encode(t))

   &error := 1
   Action().apply()
   write("the abstract action: error ", &errornumber, " ", image(&errorvalue))

   write("--- options")
   every show_opts(["f"] | ["-o", "out", "f"] | ["-oout", "f"] | ["f", "-o", "out"] | ["-v", "-n", "12", "f"] |
                   ["-vr2.5", "f"] | ["--", "-o"] | ["-", "-v"] | ["", "f"])
   show_opts(["-x", "f"])
end
