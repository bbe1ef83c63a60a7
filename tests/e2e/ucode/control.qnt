# Every control structure once, with the marks, labels and position
# records each one writes.
procedure gen(a, b, rest[])
   local i
   static count
   initial count := 0
   if a then b
   if a then b else i
   case a of {
      1 : b
      "x" | "y" : i
      default : fail
   }
   while a
   while a do b
   until a
   until a do b
   repeat break
   every i := 1 to 3
   every i := 1 to 3 do write(i)
   every a do break i
   while a do { next; b }
   every a do next
   suspend i
   suspend i do a
   return
   return a
   fail
end

procedure more(x)
   x \ 2
   x | 1
   |x
   not x
   x ? move(1)
   x ?:= tab(0)
   c := create x
   create (x | 1)
   x @ c
   @c
   x @:= c
   x & 1
   x &:= 1
   {x; 1; 2}
end
