# bintree: allocation and collection churn -- build and walk many binary
# trees of two-element lists (a leaf holds two nulls), then a long-lived
# tree that survives every collection: the work of the Python and Lua peers
# of this benchmark, printing the same line.
procedure make(d)
   if d = 0 then return [&null, &null]
   return [make(d - 1), make(d - 1)]
end

procedure check(t)
   if /t[1] then return 1
   return 1 + check(t[1]) + check(t[2])
end

procedure main(args)
   local D, mind, maxd, longlived, d, iters, c, out
   D := integer(args[1]) | 15
   mind := 4
   maxd := if mind + 2 > D then mind + 2 else D
   out := [check(make(maxd + 1))]
   longlived := make(maxd)
   every d := mind to maxd by 2 do {
      iters := 2 ^ (maxd - d + mind)
      c := 0
      every 1 to iters do c +:= check(make(d))
      put(out, c)
   }
   put(out, check(longlived))
   writes("bintree ", D)
   every writes(" ", !out)
   write()
end
