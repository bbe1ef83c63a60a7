# Size, the integer and real ranges (the integer range stops at the 64-bit
# bounds instead of wrapping), tab-match, the null tests, value and
# refresh.
$include "inc/cases.qnt"

record triple(a, b, c)

# The values a range produced, or the error that ended it.
procedure listed(L)
   if &error = last_error then show(L) else failed()
   return
end

procedure main()
   local max, min, big, x, L, P, T, s
   setup()
   max := 9223372036854775807
   min := -max - 1
   big := 2 ^ 70

   write("-- size")
   t("*\"abc\""); show(*"abc") | failed()
   t("*\"\""); show(*"") | failed()
   t("*'aab'"); show(*'aab') | failed()
   t("*&cset"); show(*&cset) | failed()
   t("*[]"); show(*[]) | failed()
   t("*[1, [2]]"); show(*[1, [2]]) | failed()
   t("*table()"); show(*table()) | failed()
   t("*set(1, 2, 2)"); show(*set(1, 2, 2)) | failed()
   t("*triple(1, 2, 3)"); show(*triple(1, 2, 3)) | failed()
   t("*12345"); show(*12345) | failed()
   t("*-12"); show(*-12) | failed()
   t("*3.5"); show(*3.5) | failed()
   t("*big"); show(*big) | failed()
   t("*&null"); show(*&null) | failed()
   t("*main"); show(*main) | failed()
   t("*&output"); show(*&output) | failed()

   write("-- integer ranges")
   t("1 to 10 by 3"); L := []; every L |||:= [1 to 10 by 3]; listed(L)
   t("10 to 1 by -4"); L := []; every L |||:= [10 to 1 by -4]; listed(L)
   t("1 to 0"); L := []; every L |||:= [1 to 0]; listed(L)
   t("-2 to 2"); L := []; every L |||:= [-2 to 2]; listed(L)
   t("\"1\" to \"3\""); L := []; every L |||:= ["1" to "3"]; listed(L)
   t("1 to 3.9"); L := []; every L |||:= [1 to 3.9]; listed(L)
   t("1 to 2 by 0"); L := []; every L |||:= [1 to 2 by 0]; listed(L)
   t("1 to \"x\""); L := []; every L |||:= [1 to "x"]; listed(L)
   t("1 to big"); L := []; every L |||:= [1 to big]; listed(L)
   t("max - 2 to max"); L := []; every L |||:= [max - 2 to max]; listed(L)
   t("min + 2 to min by -1"); L := []; every L |||:= [min + 2 to min by -1]; listed(L)
   t("0 to max by max"); L := []; every L |||:= [0 to max by max]; listed(L)
   t("max - 1 to max by max"); L := []; every L |||:= [max - 1 to max by max]; listed(L)
   t("min to max by max"); L := []; every L |||:= [min to max by max]; listed(L)
   t("-1 to min by min"); L := []; every L |||:= [-1 to min by min]; listed(L)
   t("max to max by 1"); L := []; every L |||:= [max to max by 1]; listed(L)

   write("-- real ranges")
   t("1 to 2 by 0.5"); L := []; every L |||:= [1 to 2 by 0.5]; listed(L)
   t("1.5 to 3"); L := []; every L |||:= [1.5 to 3]; listed(L)
   t("3 to 1.5 by -0.5"); L := []; every L |||:= [3 to 1.5 by -0.5]; listed(L)
   t("1 to 3 by 1.0"); L := []; every L |||:= [1 to 3 by 1.0]; listed(L)
   t("1 to 2 by 0.0"); L := []; every L |||:= [1 to 2 by 0.0]; listed(L)
   t("1 to \"x\" by 0.5"); L := []; every L |||:= [1 to "x" by 0.5]; listed(L)
   t("\"x\" to 3"); L := []; every L |||:= ["x" to 3]; listed(L)
   t("1 to 3 by \"x\""); L := []; every L |||:= [1 to 3 by "x"]; listed(L)
   t("[] to [] by []"); L := []; every L |||:= [[] to [] by []]; listed(L)
   t("big to big + 2^20 by 2^19"); L := []; every L |||:= [big to big + 2 ^ 20 by 2 ^ 19]; listed(L)
   t("2^2000 to 1 by 1"); L := []; every L |||:= [2 ^ 2000 to 1 by 1]; listed(L)
   t("1 to 2^2000 by 2^2000"); L := []; every L |||:= [1 to 2 ^ 2000 by 2 ^ 2000]; listed(L)

   write("-- tab-match")
   &subject := "abcde"
   &pos := 1
   t("=\"ab\""); show([=("ab"), &pos]) | failed()
   &pos := 1
   every =("ab") do &pos := &pos
   t("=\"ab\" resumed: &pos back"); show(&pos) | failed()
   t("=\"abd\""); show(=("abd")) | failed()
   t("&pos after a failed match"); show(&pos) | failed()
   &pos := 5
   t("=\"e\" at the end"); show([=("e"), &pos]) | failed()
   t("=\"ef\" beyond the end"); show(=("ef")) | failed()
   t("=\"\""); show(=("")) | failed()
   &subject := "345"
   &pos := 1
   t("=3 on \"345\""); show(=3) | failed()
   t("=[]"); show(=[]) | failed()
   &subject := "abcdef"
   &pos := 4
   t("resumed after &subject shrank"); show(every =("de") do &subject := "x") | failed()

   write("-- null tests, value, refresh")
   x := &null
   t("\\&null"); show(\&null) | failed()
   t("/&null"); show(/&null) | failed()
   t("/0"); show(/0) | failed()
   t("\\0"); show(\0) | failed()
   x := 2
   t("\\x := 5"); ((\x := 5) & show(x)) | failed()
   t("/x := 6 (x not null)"); ((/x := 6) & show(x)) | failed()
   # The result is the operand itself, whatever kind of variable it is.
   L := [&null, 1]
   t("/L[1] := 7"); ((/L[1] := 7) & show(L)) | failed()
   t("\\L[2] := 8"); ((\L[2] := 8) & show(L)) | failed()
   t("/L[2]"); show(/L[2]) | failed()
   P := list(2, 0)
   t("/P[1] (packed)"); show(/P[1]) | failed()
   t("\\P[1] := 3 (packed)"); ((\P[1] := 3) & show(P)) | failed()
   T := table()
   t("/T[\"k\"] := 1"); ((/T["k"] := 1) & show(T["k"])) | failed()
   t("\\T[\"k\"]"); show(\T["k"]) | failed()
   t("/T[\"k\"]"); show(/T["k"]) | failed()
   s := "ab"
   t("\\s[1] := \"x\""); ((\s[1] := "x") & show(s)) | failed()
   t(".x"); show(.x) | failed()
   t("^1"); show(^1) | failed()
   t("^&main"); show(^&main) | failed()
end
