# Subscripts and sections of lists (ordinary and packed) and of strings
# (in variables, giving variables; and plain values), with negative, zero,
# out-of-range and over-wide positions, and assignment through the
# variables they produce.

procedure img(L)
   local s, sep, x
   s := "["
   sep := ""
   every x := !L do {
      s := s || sep || (if /x then "&null" else x)
      sep := ","
   }
   return s || "]"
end

procedure pad(s, n)
   s := string(s)
   while *s < n do s := s || " "
   return s
end

# An index or a string as the program would write it.
procedure q(x)
   return if string(x) === x then "\"" || x || "\"" else string(x)
end

procedure packing(L)
   local C
   C := L[1:0]
   C[1] := "7"
   return if C[1] === 7 then "int" else if C[1] === 7.0 then "real" else "ordinary"
end

procedure report(what)
   if &error = 0 then
      write(what, ": error ", &errornumber, " ", &errortext, " [", string(&errorvalue) | "-", "]")
   else
      write(what, ": no error")
end

procedure main()
   L := [10, 20, 30]
   P := list(L)
   s := "abc"
   write("packing of L and P: ", packing(L), " ", packing(P))

   write("-- x[i]                   L      P      s      \"abc\"")
   every i := -4 | -3 | -1 | 0 | 1 | 3 | 4 | 4294967297 | -4294967297 | 4294967296 |
              2^70 | -(2^70) | "2" | " -1 " | 2.7 | "3e0" do
      write(pad(q(i), 25), pad(L[i] | "fails", 7), pad(P[i] | "fails", 7),
            pad(s[i] | "fails", 7), "abc"[i] | "fails")

   write("-- x[i:j]                 L             P             s")
   every ij := [1, 4] | [2, 0] | [0, 2] | [3, 1] | [-1, 0] | [2, 2] | [4, 4] | [0, 0] |
               [5, 1] | [1, -4] | [-3, 1] | [1, 4294967297] | [4294967297, 4] | [1, 2^70] do
      write(pad(ij[1] || ":" || ij[2], 25), pad(img(L[ij[1]:ij[2]]) | "fails", 14),
            pad(img(P[ij[1]:ij[2]]) | "fails", 14), q(s[ij[1]:ij[2]]) | "fails")
   write("P[1:3] is ", packing(P[1:3]), ", L[1:3] is ", packing(L[1:3]))

   write("-- x[i+:n] and x[i-:n]")
   every ij := [2, 2] | [1, 3] | [-1, 1] | [0, -2] | [2, -1] | [3, 0] | [1, 4] | [4, -5] do
      write(pad(ij[1] || "+:" || ij[2], 18), pad(img(L[ij[1] +: ij[2]]) | "fails", 14),
            q(s[ij[1] +: ij[2]]) | "fails")
   every ij := [3, 2] | [4, 3] | [0, 2] | [2, -1] | [1, 1] | [3, 3] do
      write(pad(ij[1] || "-:" || ij[2], 18), pad(img(L[ij[1] -: ij[2]]) | "fails", 14),
            q(s[ij[1] -: ij[2]]) | "fails")

   write("-- plain values")
   n := 12345
   write("12345[2]=", 12345[2], " n[-1]=", n[-1], " n[2:4]=", n[2:4], " 3.5[2]=", 3.5[2],
         " 'cab'[1]=", 'cab'[1], " \"abc\"[2:0]=", "abc"[2:0])
   &error := 1; n[2] := "x"; report("n[2] := \"x\" (not a variable)")
   write("n is still ", n)

   write("-- assignment through list elements")
   L := [10, 20, 30]
   L[2] := 99
   L[-1] := "z"
   write("L[2] := 99, L[-1] := \"z\": ", img(L))
   write("L[0] := 1: ", (L[0] := 1) | "fails", " ", img(L))
   write("L[\"1\"] := 5: ", L["1"] := 5, " ", img(L))
   M := [[1, 2], [3, 4]]
   M[2][1] := 9
   M[-1][-1] := M[1][1]
   write("M[2][1] := 9, M[-1][-1] := M[1][1]: ", img(M[1]), img(M[2]))
   P := list(3, 0)
   P[2] := 5
   write("P[2] := 5: ", img(P), " ", packing(P))
   P[3] := "8"
   write("P[3] := \"8\": ", img(P), " ", packing(P), " P[3] === 8: ", if P[3] === 8 then "yes" else "no")
   P[1] := 1.5
   write("P[1] := 1.5: ", img(P), " ", packing(P))
   R := list(2, 0.5)
   R[1] := 3
   write("R[1] := 3: ", img(R), " ", packing(R), " R[1] === 3.0: ", if R[1] === 3.0 then "yes" else "no")

   write("-- assignment through substrings")
   t := "abcdef"
   t[2:4] := "XYZ"
   write("t[2:4] := \"XYZ\": ", t)
   t := "abcdef"
   (t[2:4] := "XYZ") := "q"
   write("(t[2:4] := \"XYZ\") := \"q\": ", t)
   t := "abcdef"
   t[1] := ""
   t[-1] := "FF"
   t[0:0] := "!"
   t[2:2] := "-"
   write("t[1] := \"\", t[-1] := \"FF\", t[0:0] := \"!\", t[2:2] := \"-\": ", t)
   write("t[0] := \"x\": ", (t[0] := "x") | "fails", " ", t)
   u := "abcdef"
   u[2:5][2] := "Z"
   write("u[2:5][2] := \"Z\": ", u)
   u[2:5][1:3] := ""
   write("u[2:5][1:3] := \"\": ", u)
   v := "abc"
   v[-2+:2] := "XY"
   write("v[-2+:2] := \"XY\": ", v)

   write("-- the full index, never its low 32 bits")
   K := [5]
   Q := list(1, 5)
   write("K[4294967297]: ", K[4294967297] | "fails", "  Q[4294967297]: ", Q[4294967297] | "fails",
         "  K[-4294967297]: ", K[-4294967297] | "fails", "  [5][4294967297]: ", [5][4294967297] | "fails")
   write("\"a\"[4294967297]: ", "a"[4294967297] | "fails", "  K[1:4294967298]: ",
         img(K[1:4294967298]) | "fails", "  \"abc\"[1:4294967298]: ", "abc"[1:4294967298] | "fails")

   write("-- errors")
   &error := 1; L["x"]; report("L[\"x\"]")
   &error := 1; L[&null]; report("L[&null]")
   &error := 1; s["x"]; report("s[\"x\"]")
   &error := 1; "abc"[[]]; report("\"abc\"[[]]")
   &error := 1; (&null)[1]; report("&null[1]")
   &error := 1; write[1]; report("write[1]")
   &error := 1; (&null)[1:2]; report("&null[1:2]")
   &error := 1; L[1:"x"]; report("L[1:\"x\"]")
   &error := 1; s[[]:1]; report("s[[]:1]")
   &error := 1; L[2^70]; report("L[2^70]")
end
