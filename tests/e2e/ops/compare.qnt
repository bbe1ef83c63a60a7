# Comparisons produce their right operand (converted to the type they
# compared) or fail; lexical order is by unsigned bytes; === is identity of
# values; || and ||| make new values and leave their operands alone.
$include "inc/cases.qnt"

procedure main()
   local big, nan, L, s, t1, t2, i, n, junk
   setup()
   big := 2 ^ 70
   nan := 1e400 - 1e400

   write("-- numeric")
   t("1 = 1.0"); show(1 = 1.0) | failed()
   t("1.0 = 1"); show(1.0 = 1) | failed()
   t("\"1\" = 1"); show("1" = 1) | failed()
   t("1 = \"1\""); show(1 = "1") | failed()
   t("1 = \" 1.0 \""); show(1 = " 1.0 ") | failed()
   t("\"2.5\" < 3"); show("2.5" < 3) | failed()
   t("big = 2 ^ 70"); show(big = 2 ^ 70) | failed()
   t("big = 2.0 ^ 70"); show(big = 2.0 ^ 70) | failed()
   t("big > 9223372036854775807"); show(big > 9223372036854775807) | failed()
   t("-big < -9223372036854775807 - 1"); show(-big < -9223372036854775807 - 1) | failed()
   t("5 < big"); show(5 < big) | failed()
   t("\"99999999999999999999\" > big"); show("99999999999999999999" > big) | failed()
   t("1 < 2 < 3"); show(1 < 2 < 3) | failed()
   t("1 < 3 < 2"); show(1 < 3 < 2) | failed()
   t("2 <= 2"); show(2 <= 2) | failed()
   t("2 >= 3"); show(2 >= 3) | failed()
   t("2 ~= 2"); show(2 ~= 2) | failed()
   t("1 = \"a\""); show(1 = "a") | failed()
   t("\"a\" = 1"); show("a" = 1) | failed()
   t("[] < 1"); show([] < 1) | failed()
   t("nan = nan"); show(nan = nan) | failed()
   t("nan ~= nan"); show(nan ~= nan) | failed()
   t("nan < 1"); show(nan < 1) | failed()
   t("nan >= 1"); show(nan >= 1) | failed()
   t("1 ~= nan"); show(1 ~= nan) | failed()

   write("-- lexical")
   t("\"ab\" == \"ab\""); show("ab" == "ab") | failed()
   t("\"ab\" == \"abc\""); show("ab" == "abc") | failed()
   t("\"ab\" << \"abc\""); show("ab" << "abc") | failed()
   t("\"abc\" << \"ab\""); show("abc" << "ab") | failed()
   t("\"\" << \"a\""); show("" << "a") | failed()
   t("\"b\" >> \"abc\""); show("b" >> "abc") | failed()
   t("\"abc\" >>= \"abc\""); show("abc" >>= "abc") | failed()
   t("\"abc\" <<= \"abd\""); show("abc" <<= "abd") | failed()
   t("\"abd\" <<= \"abc\""); show("abd" <<= "abc") | failed()
   t("\"a\" ~== \"a\""); show("a" ~== "a") | failed()
   t("\"a\" ~== \"A\""); show("a" ~== "A") | failed()
   t("\"Z\" << \"a\""); show("Z" << "a") | failed()
   t("\"\\xff\" >> \"a\" (bytes unsigned)"); show(*("\xff" >> "a")) | failed()
   t("\"\\x80\" >> \"\\x7f\""); show(*("\x80" >> "\x7f")) | failed()
   t("\"a\\x00\" >> \"a\""); show(*("a\x00" >> "a")) | failed()
   t("\"12\" == 12"); show("12" == 12) | failed()
   t("12 == \"12\""); show(12 == "12") | failed()
   t("12 == 12.0"); show(12 == 12.0) | failed()
   t("2.0 << 10"); show(2.0 << 10) | failed()
   t("'ba' == \"ab\""); show('ba' == "ab") | failed()
   t("big == \"1180591620717411303424\""); show(big == "1180591620717411303424") | failed()
   t("\"1180591620717411303424\" == big"); show("1180591620717411303424" == big) | failed()
   t("\"a\" == []"); show("a" == []) | failed()
   t("[] == \"a\""); show([] == "a") | failed()

   write("-- identity")
   L := []
   t("[] === []"); show([] === []) | failed()
   t("L === L"); show(L === L) | failed()
   t("L ~=== L"); show(L ~=== L) | failed()
   t("[] ~=== []"); show([] ~=== []) | failed()
   t("\"abc\" === \"ab\" || \"c\""); show("abc" === "ab" || "c") | failed()
   t("1 === 1.0"); show(1 === 1.0) | failed()
   t("1 === \"1\""); show(1 === "1") | failed()
   t("1 ~=== \"1\""); show(1 ~=== "1") | failed()
   t("2.5 === 2.5"); show(2.5 === 2.5) | failed()
   t("big === 2 ^ 70"); show(big === 2 ^ 70) | failed()
   t("'abc' === 'cba'"); show('abc' === 'cba') | failed()
   t("'abc' === \"abc\""); show('abc' === "abc") | failed()
   t("&null === &null"); show(&null === &null) | failed()

   write("-- concatenation")
   t("\"ab\" || \"cd\""); show("ab" || "cd") | failed()
   t("12 || 34"); show(12 || 34) | failed()
   t("\"\" || \"\""); show("" || "") | failed()
   t("'ba' || 1.5"); show('ba' || 1.5) | failed()
   t("[] || \"a\""); show([] || "a") | failed()
   t("\"a\" || []"); show("a" || []) | failed()
   t("[1, 2] ||| [3]"); show([1, 2] ||| [3]) | failed()
   t("[] ||| []"); show([] ||| []) | failed()
   t("[] ||| 1"); show([] ||| 1) | failed()
   t("1 ||| []"); show(1 ||| []) | failed()
   L := [1, 2]
   t("L ||| L, then L"); show([L ||| L, L]) | failed()

   # A long string grown one character at a time while other strings are
   # made between the steps: every intermediate value must stay what it was
   # when it was made, though later ones are built in place behind it.
   write("-- growing a long string")
   s := ""
   every i := 1 to 300 do s ||:= "abcdefghij"[i % 10 + 1]
   t1 := s || "X"
   t2 := s || "Y"
   junk := s || t1
   every i := 1 to 1000 do {
      s ||:= "abcdefghij"[i % 10 + 1]
      junk := "-" || i
   }
   t("*s, *t1, *t2"); show([*s, *t1, *t2]) | failed()
   t("t1[-1], t2[-1], t1[1:-1] == t2[1:-1]"); show([t1[-1], t2[-1], *(t1[1:-1] == t2[1:-1])]) | failed()
   n := 0
   every i := 1 to *s do if s[i] ~== "abcdefghij"[i % 10 + 1] then n +:= 1
   t("characters out of place in s"); show(n) | failed()
   t("junk"); show(junk) | failed()
   # Appending one character must not copy the whole string each time: ten
   # thousand appends to it, each with other strings made in between,
   # allocate a small multiple of its final length, not the sum of all the
   # lengths it passes through.
   n := &allocated \ 1
   every i := 1 to 10000 do {
      s ||:= "x"
      junk := "-" || i
   }
   t("10000 appends copy s only now and then"); show(if &allocated - n < 20 * *s then "yes" else "no") | failed()
end
