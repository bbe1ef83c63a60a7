# The conversion builtins fail quietly on what does not convert; abs is
# arithmetic and raises 102 like the operators.
$include "inc/cases.qnt"

procedure main()
   local min, big
   setup()
   min := -9223372036854775807 - 1
   big := -min

   write("-- integer")
   t("integer(\"12\")"); show(integer("12")) | failed()
   t("integer(12.7)"); show(integer(12.7)) | failed()
   t("integer(-12.7)"); show(integer(-12.7)) | failed()
   t("integer(\"1e3\")"); show(integer("1e3")) | failed()
   t("integer(1e19)"); show(integer(1e19)) | failed()
   t("integer(-9.3e18)"); show(integer(-9.3e18)) | failed()
   t("integer(\"99999999999999999999\")"); show(integer("99999999999999999999")) | failed()
   t("integer('21')"); show(integer('21')) | failed()
   t("integer(\"abc\")"); show(integer("abc")) | failed()
   t("integer([])"); show(integer([])) | failed()
   t("integer(1e400)"); show(integer(1e400)) | failed()
   t("integer(&null)"); show(integer(&null)) | failed()

   write("-- real")
   t("real(1)"); show(real(1)) | failed()
   t("real(\"2.5\")"); show(real("2.5")) | failed()
   t("real(big)"); show(real(big)) | failed()
   t("real(\"x\")"); show(real("x")) | failed()
   t("real(2 ^ 2000)"); show(real(2 ^ 2000)) | failed()

   write("-- numeric")
   t("numeric(\"12\")"); show(numeric("12")) | failed()
   t("numeric(\"1.5\")"); show(numeric("1.5")) | failed()
   t("numeric(\"99999999999999999999\")"); show(numeric("99999999999999999999")) | failed()
   t("numeric(big)"); show(numeric(big)) | failed()
   t("numeric(2.5)"); show(numeric(2.5)) | failed()
   t("numeric('12')"); show(numeric('12')) | failed()
   t("numeric(\"x\")"); show(numeric("x")) | failed()
   t("numeric([])"); show(numeric([])) | failed()

   write("-- cset")
   t("cset(\"aab\")"); show(cset("aab")) | failed()
   t("cset(121)"); show(cset(121)) | failed()
   t("cset('xy')"); show(cset('xy')) | failed()
   t("cset([])"); show(cset([])) | failed()

   write("-- string")
   t("string()"); show(string()) | failed()
   t("string(1, \"a\", 2.5)"); show(string(1, "a", 2.5)) | failed()
   t("string(1, [])"); show(string(1, [])) | failed()
   t("string([], 1)"); show(string([], 1)) | failed()
   t("string(big)"); show(string(big)) | failed()
   t("string('cba', \"\", 'b')"); show(string('cba', "", 'b')) | failed()
   t("string(1, 2, ..., 12)"); show(string(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)) | failed()
   t("string(\"ab\", \"cd\", 1, \"ef\")"); show(string("ab", "cd", 1, "ef")) | failed()

   write("-- abs")
   t("abs(-5)"); show(abs(-5)) | failed()
   t("abs(5)"); show(abs(5)) | failed()
   t("abs(min)"); show(abs(min)) | failed()
   t("abs(-big * big)"); show(abs(-big * big)) | failed()
   t("abs(big)"); show(abs(big)) | failed()
   t("abs(-2.5)"); show(abs(-2.5)) | failed()
   t("abs(-0.0)"); show(abs(-0.0)) | failed()
   t("abs(\"-3\")"); show(abs("-3")) | failed()
   t("abs(\"-3.5\")"); show(abs("-3.5")) | failed()
   t("abs(\"-99999999999999999999\")"); show(abs("-99999999999999999999")) | failed()
   t("abs(\"x\")"); show(abs("x")) | failed()
   t("abs(&null)"); show(abs(&null)) | failed()
end
