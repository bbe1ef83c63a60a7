# Builds a tree of two-element lists of the depth given, allocates half the
# megabytes given in small short-lived trees above it, drops it for a tree
# a quarter its size and allocates the other half, then checks the smaller
# tree.  At the end it writes "done" and a megabyte to standard error, which
# the script that started it makes a pipe it reads only after it has read
# the program's peak resident size.
procedure make(d)
   if d = 0 then return [&null, &null]
   return [make(d - 1), make(d - 1)]
end

procedure count(t)
   if /t[1] then return 1
   return 1 + count(t[1]) + count(t[2])
end

procedure churn(bytes)
   local n, goal
   n := 0
   goal := &allocated \ 1 + bytes
   while &allocated \ 1 < goal do
      n +:= count(make(6))
   return n
end

procedure main(args)
   depth := integer(args[1])
   mb := integer(args[2])
   big := make(depth)
   churn(mb * 524288)
   write("large tree intact: ", if count(big) = 2 ^ (depth + 1) - 1 then "yes" else "no")
   big := &null
   small := make(depth - 2)
   churn(mb * 524288)
   write("smaller tree intact: ", if count(small) = 2 ^ (depth - 1) - 1 then "yes" else "no")
   write(&errout, "done")
   writes(&errout, repl(".", 1048576))
end
