# A pattern of 131,072 elements, built by doubling, is copied by each
# further combination, concatenated and imaged: the walks over its chain
# keep stacks of their own, so its length costs no native stack.
procedure main()
   local p, q, s
   p := Len(1)
   every 1 to 17 do p := p || p
   s := image(p)
   write(s[1:find(" = ", s)])
   write(*s, " ", s[-20:0])
   q := Fence(pattern_alternate(p, "x") || Arbno(p))
   s := image(q)
   write(s[1:find(" = ", s)], " ", *s)
   write(pindex_image(pattern_concat(p, "y"), 1)[-22:0])
end
