# Keeps a tree of two-element lists of the depth given alive while it
# builds and drops small trees until the megabytes given have been
# allocated, then checks the long-lived tree.  At the end it writes "done"
# and a megabyte to standard error, which the script that started it makes
# a pipe it reads only after it has read the program's peak resident size.
procedure make(d)
   if d = 0 then return [&null, &null]
   return [make(d - 1), make(d - 1)]
end

procedure count(t)
   if /t[1] then return 1
   return 1 + count(t[1]) + count(t[2])
end

procedure main(args)
   depth := integer(args[1])
   mb := integer(args[2])
   kept := make(depth)
   churn := 0
   while &allocated \ 1 < mb * 1048576 do
      churn +:= count(make(6))
   write("long-lived tree intact: ", if count(kept) = 2 ^ (depth + 1) - 1 then "yes" else "no")
   write("allocated what was asked: ", if churn > 0 & &allocated \ 1 >= mb * 1048576 then "yes" else "no")
   write(&errout, "done")
   writes(&errout, repl(".", 1048576))
end
