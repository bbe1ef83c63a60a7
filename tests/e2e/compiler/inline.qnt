# Arithmetic and comparisons on operands whose types are known where they
# are used, and the cases that leave the machine operation: a zero or -1
# divisor, an infinite real, an operand that is not a number; ranges,
# sizes, null tests and subscripts.  Results go to variables first: an
# operation among the arguments of write, which takes any number, is
# called.

procedure main()
   local i, j, n, r, x, k, q, m, a, b, c, d, e, f, s, L, y, A
   n := 0
   i := 1
   while i < 10 do {
      n := n + i * i - i
      i := i + 1
   }
   write("loop: ", i, " ", n)

   every i := -7 | 7 do
      every j := -2 | -1 | 2 do
         every write(i, " / ", j, " = ", q := i / j, ", ", i, " % ", j, " = ", m := i % j)
   i := 9223372036854775807
   a := i - 1; b := -i; c := i / -1; d := i % -1; e := i * 1; f := i + 0
   write(a, " ", b, " ", c, " ", d, " ", e, " ", f)

   r := 2.5
   a := r + 1.0; b := r - 3.0; c := r * 2.0; d := r / 2.0; e := -r; f := r % 1.0
   write(a, " ", b, " ", c, " ", d, " ", e, " ", f)

   # A comparison that holds produces its right operand.
   i := 5
   a := i < 6; b := i <= 5; c := i > 4; d := i >= 5; e := i = 5; f := i ~= 4
   write(a, " ", b, " ", c, " ", d, " ", e, " ", f)
   a := r < 3.0; b := r <= 2.5; c := r > 2.0; d := r >= 2.5; e := r = 2.5; f := r ~= 1.0
   write(a, " ", b, " ", c, " ", d, " ", e, " ", f)
   every j := 4 to 6 do
      write(j, ": ", if i < j then "i < j" else "", if i = j then "i = j" else "", if i > j then "i > j" else "")

   # Ranges of integers, up to the largest, and of reals.
   n := 0
   every i := 1 to 4 do every j := i to 4 do n := n + j
   write("ranges: ", n)
   every (x := 9223372036854775805 to 9223372036854775807) & write(x)
   every (x := 3 to 1) & write("empty range: ", x)
   every (x := 1.5 to 3) & write(x)
   every (x := 10 to 1 by -4) & write(x)
   every (x := 9223372036854775800 to 9223372036854775807 by 5) & write(x)
   every (x := seq() \ 3 | seq(-2) \ 2 | seq(5, -2) \ 3 | seq(, 10) \ 2) & writes(x, " ")
   write()
   n := 0
   every i := 1 to 10 by 3 do n := n + i
   write("by 3: ", n)
   every (x := (1 to 3) + (10 to 20) > 21) & write("first sum above 21: ", x) & break
   i := 5

   # Sizes, null tests and values; \ and / produce their operand as it
   # came, a variable that can be assigned.
   s := "hello"
   L := [1, 2, 3]
   a := *s; b := *L; c := *12345
   write("sizes: ", a, " ", b, " ", c)
   y := &null
   (\y & write("y is not null")) | write("y is null")
   /y := 7
   (/y & write("y is null")) | write("y is ", y)
   \y := 8
   \L[2] := 20
   /L[3] := 30
   a := .y
   write(a, " ", L[2], " ", L[3])

   # Subscripts: of a list by an integer in line, every other kind by the
   # library.
   L := [10, 20, 30]
   every i := 1 to 3 do {
      x := L[i]
      writes(x, " ")
   }
   x := L[-1]; y := L[0] | "L[0] fails"; a := L[4] | "L[4] fails"
   write(x, " ", y, " ", a)
   L[2] := 25
   L[3] +:= 1
   x := L["2"]; y := L[2.0]; a := s[2]
   write(L[3], " ", x, " ", y, " ", a)
   i := 5

   # Subscripts of strings by integers: a character of a value, or a
   # substring variable of a variable, which can be assigned; out of range
   # they fail.
   s := "hello"
   every i := -6 to 6 do writes(s[i] | "-", " ")
   write()
   s[2] := "E"
   i := 5
   s[i] := "O!"
   y := "abc"
   every i := 1 to 3 do y[i] := "x" || y[i]
   a := ("lit" || "eral")[3]
   write(s, " ", y, " ", a)
   "scan" ? { a := &subject[2]; &subject[1] := "S"; write(a, " ", &subject) }
   i := 5

   # Mixed integers and reals, and strings that spell numbers.
   x := 1
   x := 2.5
   a := x + 1; b := 1 + 2.5; c := "3" + 4; d := "1.5" * 2
   write(a, " ", b, " ", c, " ", d)

   # The constant csets, and &pos and &subject as variables of the
   # scanning in progress, read and assigned, in a loop resumed inside.
   c := &digits ++ &lcase ++ &ucase
   write(*c, " ", *&cset, " ", *&letters, " ", image(&digits), " ", *(&lcase -- 'aeiou'))
   a := &e; b := &phi; d := &pi; c := &ascii
   write(a, " ", b, " ", d, " ", *c, " ", a * d)
   "hello" ? {
      move(2)
      a := &pos; b := &subject
      write(a, " ", b)
      &pos := 4
      write(tab(0))
      every (x := &pos - (1 to 2)) & writes(x, " ")
      &subject := "xyz"
      a := &pos; b := &subject
      write(a, " ", b)
   }

   &error := -1
   x := &null
   every k := 1 to 3 do {
      write("x + 1 = ", a := x + 1) | write("x + 1 failed: ", &errornumber, " ", image(&errorvalue))
      x := k
   }
   write(a := 7 / (i - 5)) | write("7 / 0 failed: ", &errornumber)
   write(a := 7 % (i - 5)) | write("7 % 0 failed: ", &errornumber, " ", image(&errorvalue))
   write(a := r / 0.0) | write("r / 0.0 failed: ", &errornumber)
   r := 1e308
   write(a := r * 10.0) | write("r * 10.0 failed: ", &errornumber)
   k := 0
   every (x := 1 to 3 by k) & write(x)
   write("by 0 failed: ", &errornumber, " ", image(&errorvalue))
   every (x := seq(1, k)) & write(x)
   write("seq by 0 failed: ", &errornumber, " ", image(&errorvalue))
   i := 9223372036854775806
   every (x := seq(i)) & writes(x, " ")
   write("seq past the largest failed: ", &errornumber, " ", image(&errorvalue) | "no value")
   (x := L["z"]) | write("L[\"z\"] failed: ", &errornumber, " ", image(&errorvalue))
   write(a := [] < 1) | write("[] < 1 failed: ", &errornumber, " ", image(&errorvalue))

   # x & y produces y itself, a variable that can be assigned; an integer
   # goes into a list of integers in line only while the list is unchanged
   # since the subscript; literal operands at the edge of the integers.
   y := 5
   (L[1] & y) := 6
   b := (\L[1] & y)
   write("conj: ", y, " ", b, " ", (/L[1] & 1) | "failed")
   A := list(3, 0)
   every k := 1 to 3 do A[k] := k * 10
   A[1] := (pop(A), 5)
   A[2] := (put(A, 1), 6)
   A[3] := 2.5
   every writes(image(!A), " ")
   write(*A)
   i := 9223372036854775806
   write(a := i + 1, " ", b := i - 9223372036854775807, " ", c := i < 9223372036854775807)
   subscripts()
end

# A subscript by the kind its value can be: a list, a string, either of
# the two, or that and a value of a third kind; indexes at and past both
# ends, an index that is a variable, and the errors of a value or index
# of the wrong kind, with their offending values.
procedure subscripts()
   local L, S, E, i, j, v
   L := [1, 2, 3]
   S := "abc"
   every i := -4 | -3 | -1 | 0 | 1 | 3 | 4 do
      writes(image(L[i]) | "-", " ", image(S[i]) | "-", " ")
   write()
   every E := [5, 6] | "de" | table("t") do {
      every i := 2 | -1 | 3 do writes(image(E[i]) | "-", " ")
      write()
   }
   j := 2
   every E := [5, 6] | "de" do writes(image(E[j]), " ")
   write()
   S[j] := "B"
   L[j] := 20
   E := "xy"
   E[1] := "X"
   write(S, " ", L[2], " ", E)
   (v := L["q"]) | write("L[\"q\"] failed: ", &errornumber, " ", image(&errorvalue))
   (v := S["q"]) | write("S[\"q\"] failed: ", &errornumber, " ", image(&errorvalue))
   every E := [5] | "d" | 3 | &null do
      (v := E[1]) | write("E[1] failed: ", &errornumber, " ", image(&errorvalue))
   write(v)
end
