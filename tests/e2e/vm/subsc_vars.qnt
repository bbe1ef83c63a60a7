# Subscripts whose value feeds an operator (`L[i] || s`, `/L[i]`), with
# the list in a local, an argument, a global or a static, and the index a
# simple operand or a sum or difference of two or three: the loop runs each such
# subscript of a list as one step.  Each site runs many times, over lists,
# packed lists, strings, tables and records, with indexes in and out of
# range, indexes that overflow or are not integers, assignments through the
# element, and an error inside such a site, at the end with its traceback.
record R(a, b)
global G, K

procedure viaarg(A, i)
   return (A[i] || "") | "-"
end

procedure viaglobal(i)
   return (G[i] || "") | "-"
end

procedure viastatic(i)
   static S
   initial S := [10, &null, 30]
   return (if /S[i] then "n" else S[i] || "") | "-"
end

procedure vialocal(x, i)
   local L
   L := x
   return (if \L[i] then L[i] || "" else "n") | "-"
end

procedure sums(x, i)
   local L
   L := x
   return ((L[i + 1] || "") | "-") || "," || ((x[i - 1] || "") | "-") || "," ||
          ((G[i + K] || "") | "-") || "," || ((L[2] || "") | "-") || "," || ((L[K - i] || "") | "-") || ";" ||
          ((L[i + K - 1] || "") | "-") || "," || ((x[i - K + i] || "") | "-") || "," ||
          ((G[K + i - 2] || "") | "-") || "," || ((L[i - K - K] || "") | "-")
end

procedure bad(x)
   return x[1] || ""
end

procedure main()
   local s, i, x, L
   every x := [1, 2, 3] | list(3, 7) | "abc" | table(0) | R(8, 9) do {
      G := x
      s := ""
      every i := -4 to 4 do
         s ||:= " " || viaarg(x, i) || "/" || viaglobal(i) || "/" || vialocal(x, i)
      write(type(x), s)
   }
   K := 1
   every x := [1, 2, 3] | list(3, 7) | "abc" | table(0) | R(8, 9) do {
      G := x
      s := ""
      every i := (-4 to 4) | 9223372036854775807 | -9223372036854775807 - 1 | "1" | 1.0 do
         s ||:= " " || sums(x, i)
      write(type(x), s)
   }
   L := [1, 2, 3]
   G := L
   s := ""
   every i := 1 to 3 do {
      s ||:= " " || sums(L, 1)
      put(L, i * 10)
   }
   write("growing", s)
   s := ""
   every i := -4 to 4 do s ||:= " " || viastatic(i)
   write("static", s)
   G := [5, &null, 6]
   every i := 1 to 3 do
      (/G[i] := 0) | (G[i] +:= 1)
   write("assign ", G[1], " ", G[2], " ", G[3])
   &error := -1
   every x := 5 | &null | [4] | table() do {
      write("probe ", image(x), ": ", image(bad(x)) | "failed")
      if &errornumber then {
         write("   error ", &errornumber, " ", image(&errorvalue))
         errorclear()
      }
   }
   &error := 0
   bad(&null)
   write("not reached")
end
