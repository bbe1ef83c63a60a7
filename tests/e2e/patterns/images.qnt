# Images of patterns: every family with each kind of argument, literal
# strings, concatenation, alternation, the compound structures, the three
# assignments and unevaluated calls; pindex_image brackets one element.
# The image without its serial number and element count.
procedure body(p)
   local s
   s := image(p)
   return s[find(" = ", s) + 3:0]
end

procedure main()
   local cs, calls, p
   cs := pattern_unevalvar("cs")
   calls := [pattern_unevalvar("v"), pattern_unevalvar(["obj", "fld"]),
             pattern_stringfunccall(["f", 1, "b"]), pattern_stringmethodcall(["o", "m", "x"]),
             pattern_boolfunccall(["g"]), pattern_boolmethodcall(["o", "m"])]
   every write(image(!calls))
   every f := Any | Break | Breakx | NotAny | Nspan | Span do {
      writes(body(f("ab")))
      every writes("  ", body(f(!calls[1:5])))
      write()
   }
   every f := Len | Pos | Rpos | Tab | Rtab do {
      writes(body(f(4)))
      every writes("  ", body(f(!calls[1:5])))
      write()
   }
   every write(image(Pos(0) | Pos(-3) | Tab(0) | Tab(-1) | Len(-2) | Rpos(-2) | Any(12) | Any('aeiou') |
                     Span(&digits) | Len(2^70) | Pos(-(2^70)) | Rtab(-(2^70))))
   every write(image("lit" || Len(1) | "a\"b" || Rem() | ("p" || "q") || ("r" || "s") |
                     pattern_alternate("p", "q") | pattern_alternate("p", "q") || "r" |
                     "a" || pattern_alternate(Len(1), pattern_alternate("x", "y")) || Rem() |
                     Arb() | Arb() || "x" | Arbno("ab") | Arbno('xy') | Arbno(Len(2)) | Arbno("") |
                     Arbno(Len(2) || "x") | Arbno(Len(0)) | Breakx(',') || Rem() |
                     Fence() | Fence(Len(2)) | Fence("a" || Len(1)) || Rem() |
                     Bal() | Rem() | Succeed() | Fail() | Abort() |
                     pattern_assign_immediate("a", "x") | pattern_assign_onmatch(Len(1) || "b", "y") |
                     pattern_assign_immediate(Len(1), ["obj", "fld"]) | "a" || pattern_setcur("c") |
                     pattern_concat("a", Len(3)) | pattern_concat('ab', 5)))
   p := Any('ab') || "x" || Len(2) || Breakx(',') || Arb() || pattern_assign_onmatch("y", "v")
   write(image(p))
   every write(right(i := 0 to 10, 2), " ", pindex_image(p, i))
end
