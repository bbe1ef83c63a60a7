# The interpreter computes + - * / % and the numeric comparisons on
# integers and reals itself and calls the operator routines only for what
# it leaves; the routines must then give exactly the same answers.  An
# operand that is a list element is a variable the fast paths do not read,
# so L[1] op L[2] always reaches the routine while a op b on locals takes
# the fast path wherever it applies.  Every operator on every pair of the
# values below is done both ways and the outcomes compared.
$include "inc/cases.qnt"

procedure fast(op, a, b)
   return case op of {
      "+": img(a + b)
      "-": img(a - b)
      "*": img(a * b)
      "/": img(a / b)
      "%": img(a % b)
      "=": img(a = b)
      "~=": img(a ~= b)
      "<": img(a < b)
      "<=": img(a <= b)
      ">": img(a > b)
      ">=": img(a >= b)
   } | outcome()
end

procedure slow(op, L)
   return case op of {
      "+": img(L[1] + L[2])
      "-": img(L[1] - L[2])
      "*": img(L[1] * L[2])
      "/": img(L[1] / L[2])
      "%": img(L[1] % L[2])
      "=": img(L[1] = L[2])
      "~=": img(L[1] ~= L[2])
      "<": img(L[1] < L[2])
      "<=": img(L[1] <= L[2])
      ">": img(L[1] > L[2])
      ">=": img(L[1] >= L[2])
   } | outcome()
end

procedure main()
   local max, min, vals, ops, i, j, k, a, b, f, s, n, bad
   setup()
   max := 9223372036854775807
   min := -max - 1
   vals := [0, 1, -1, 2, -2, 7, -7, 3037000499, -3037000500, max, min, max - 1, min + 1,
            0.0, -0.0, 2.5, -2.5, 1e308, -1e308, 1e-300, 9.223372036854775807e18, 1e400, 1e400 - 1e400]
   ops := ["+", "-", "*", "/", "%", "=", "~=", "<", "<=", ">", ">="]
   n := bad := 0
   every k := 1 to *ops do
      every i := 1 to *vals do
         every j := 1 to *vals do {
            a := vals[i]
            b := vals[j]
            f := fast(ops[k], a, b)
            s := slow(ops[k], [a, b])
            n +:= 1
            if f ~== s then {
               bad +:= 1
               write("differ: ", img(a), " ", ops[k], " ", img(b), ": fast ", f, ", routine ", s)
            }
         }
   write(n, " cases, ", bad, " differ")
   # A few of them, to show that the cases compute something.
   every k := ["+", max, 1] | ["*", min, -1] | ["/", min, -1] | ["%", min, -1] | ["<", 3, 4.5] |
                ["=", 3, 3.0] | ["~=", 1e400 - 1e400, 1] | ["/", 7, 0] | ["-", 1e308, -1e308] do
      write(img(k[2]), " ", k[1], " ", img(k[3]), " -> ", fast(k[1], k[2], k[3]))
end
