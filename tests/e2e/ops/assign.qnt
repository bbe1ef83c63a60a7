# Assignment to every kind of variable there is: locals, arguments,
# globals, statics, list elements, substrings (trapped variables) and
# keywords; the value of an assignment is its variable.
$include "inc/cases.qnt"

global g
record point(x, y)

procedure counter()
   static n
   initial n := 0
   return n +:= 1
end

procedure setarg(a)
   a := 5
   return a
end

procedure value_of()
   return 3
end

procedure main()
   local x, y, L, s, v
   setup()

   write("-- plain variables")
   x := y := 3
   t("x := y := 3"); show([x, y]) | failed()
   (x := 1) := 2
   t("(x := 1) := 2"); show(x) | failed()
   g := 7
   g +:= 1
   t("global g := 7; g +:= 1"); show(g) | failed()
   counter(); counter()
   t("static, third call"); show(counter()) | failed()
   x := 1
   t("argument assigned, caller's x kept"); show([setarg(x), x]) | failed()
   t("value_of() := 4"); show(value_of() := 4) | failed()
   t("\\x := 5 when x is not null"); ((\x := 5) & show(x)) | failed()
   x := &null
   t("\\x := 5 when x is null"); ((\x := 5) & show(x)) | failed()
   t("/x := 6 when x is null"); ((/x := 6) & show(x)) | failed()

   write("-- list elements")
   L := [1, 2, 3]
   L[2] := "two"
   L[-1] := 30
   L[1] +:= 10
   t("L[2], L[-1], L[1] +:= 10"); show(L) | failed()
   t("L[0] := 4 (out of range)"); show(L[0] := 4) | failed()
   t("L[4] := 4 (out of range)"); show(L[4] := 4) | failed()
   L := [[1, 2], [3]]
   L[1][2] := "x"
   t("L[1][2] := \"x\""); show(L) | failed()
   t("(L[2][1] := 8) := 9"); show(((L[2][1] := 8) := 9) & L) | failed()

   write("-- record fields and table elements")
   v := point(1, 2)
   v.x := 5
   v.y +:= 1
   t("r.x := 5; r.y +:= 1"); show([v.x, v.y]) | failed()
   t("(r.x := 6) := 7"); show(((v.x := 6) := 7) & v.x) | failed()
   L := table(0)
   x := L["k"]
   t("t[k] taken, not assigned"); show([*L, x]) | failed()
   L["k"] := 1
   t("t[k] := 1"); show([*L, L["k"]]) | failed()
   L["k"] := 2
   L["k"] +:= 5
   t("t[k] := 2; t[k] +:= 5"); show([*L, L["k"]]) | failed()
   every x := 1 to 500 do L[x] := x * x
   t("500 more keys"); show([*L, L[1], L[250], L[500]]) | failed()
   L := table("")
   L[1] := "abc"
   L[1][2] := "XYZ"
   L[2][1:1] := "new"
   t("substrings of table elements"); show([*L, L[1], L[2]]) | failed()

   write("-- substrings")
   s := "abcdef"
   t("s[2:4] := \"XYZ\""); show((s[2:4] := "XYZ") & s) | failed()
   s := "abcdef"
   (s[2:4] := "XYZ") := "q"
   t("(s[2:4] := \"XYZ\") := \"q\""); show(s) | failed()
   s := "abcdef"
   every s[2:4] := "XYZ" | "q"
   t("every s[2:4] := \"XYZ\" | \"q\""); show(s) | failed()
   s := "abcdef"
   s[1:1] := ">"
   s[0:0] := "<"
   s[3] := ""
   t("insert at both ends, delete s[3]"); show(s) | failed()
   s := "abcdef"
   s[2:5][2:3] := "xyz"
   t("s[2:5][2:3] := \"xyz\""); show(s) | failed()
   s := "abc"
   s[2] := 12
   t("s[2] := 12"); show(s) | failed()
   t("s[2] := []"); show(s[2] := []) | failed()
   s := "abcdef"
   t("string shortened before the store"); show(s[4:6] := (s := "ab", "XYZ")) | failed()
   s := "abcdef"
   t("variable changed to a list"); show(s[1:2] := (s := [], "X")) | failed()
   L := ["hello", "world"]
   L[2][1] := "W"
   t("L[2][1] := \"W\""); show(L) | failed()

   write("-- keywords")
   &subject := "abcde"
   t("&pos := 3"); show(&pos := 3) | failed()
   t("&pos := 0"); ((&pos := 0) & show(&pos)) | failed()
   t("&pos := -1"); ((&pos := -1) & show(&pos)) | failed()
   t("&pos := -5"); ((&pos := -5) & show(&pos)) | failed()
   &pos := 3
   t("&pos := -6"); show((&pos := -6) | ("fails, &pos still " || &pos))
   t("&pos := 7"); show((&pos := 7) | ("fails, &pos still " || &pos))
   t("&pos := 4294967297"); show((&pos := 4294967297) | ("fails, &pos still " || &pos))
   t("&pos := -4294967295"); show((&pos := -4294967295) | ("fails, &pos still " || &pos))
   t("&pos := \"2\""); ((&pos := "2") & show(&pos)) | failed()
   t("&pos := 3.7"); ((&pos := 3.7) & show(&pos)) | failed()
   t("&pos := \"x\""); show(&pos := "x") | failed()
   t("&pos +:= 1"); ((&pos +:= 1) & show(&pos)) | failed()
   t("&subject := 123"); ((&subject := 123) & show([&subject, &pos])) | failed()
   t("&subject := []"); show(&subject := []) | failed()
   &subject := "hello"
   &pos := 4
   &subject[1] := "J"
   t("&subject[1] := \"J\""); show([&subject, &pos]) | failed()
   t("&random := 42"); ((&random := 42) & show(&random)) | failed()
   t("&random := \"x\""); show(&random := "x") | failed()
   t("&trace := 0"); ((&trace := 0) & show(&trace)) | failed()
   t("&dump := 0"); ((&dump := 0) & show(&dump)) | failed()
   t("&errno := 3"); ((&errno := 3) & show(&errno)) | failed()
   t("&progname := 5"); ((&progname := 5) & show(&progname)) | failed()
   t("&progname := []"); show(&progname := []) | failed()
   t("&window := 1"); show(&window := 1) | failed()
   t("&window := &null"); show(&window := &null) | failed()
   t("&error := 2 (then back)"); ((v := &error, &error := 2) & show(&error)) | failed()
   &error := v
   last_error := &error
end
