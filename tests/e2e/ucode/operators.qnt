# Every operator: binary, augmented, prefix (with the doubled and tripled
# compositions), the message operators in their three forms, sections,
# subscripts, fields, lists, invocations and keywords.
procedure ops(a, b)
   a % b; a * b; a ** b; a + b; a ++ b; a - b; a -- b; a / b
   a := b; a :=: b; a <- b; a <-> b
   a < b; a <= b; a = b; a > b; a >= b; a ~= b
   a << b; a <<= b; a == b; a >> b; a >>= b; a ~== b
   a === b; a ~=== b; a ^ b; a || b; a ||| b
   a <@ b; a <<@ b; a @> b; a @>> b
end

procedure augs(a, b)
   a %:= b; a *:= b; a **:= b; a +:= b; a ++:= b; a -:= b; a --:= b
   a /:= b; a <:= b; a <=:= b; a =:= b; a >:= b; a >=:= b; a ~=:= b
   a <<:= b; a <<=:= b; a ==:= b; a >>:= b; a >>=:= b; a ~==:= b
   a ===:= b; a ~===:= b; a ^:= b; a ||:= b; a |||:= b
end

procedure prefixes(a)
   !a; *a; +a; -a; .a; /a; =a; ?a; \a; ^a; ~a
   **a; ++a; --a; ==a; ===a; ~=a; ~==a; ~===a
   ||a; |||a
   @>a; @>>a; <@a; <<@a
   a@>; a@>>; a<@; a<<@
   @>; @>>; <@; <<@
end

procedure structures(a, f, L)
   a[1, 2, 3]
   a[]
   a[1:2]; a[1+:2]; a[3-:2]
   a.name
   []
   [1, a]
   [,]
   (1, 2, 3)
   f()
   f(,)
   f(a)
   f{}
   f{a, b}
   f{,}
   f ! L
   1 to 10 by 2
   &fail; &null; &subject; &pos
end
