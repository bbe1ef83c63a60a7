# Records, fields, globals, statics, constants of every kind and a link.
link mod
invocable "shown"
record point(x, y)
record pixel(y, colour, x)
record unused_rec(only_here)
global counter, never

procedure main(args)
   local p, q
   static calls
   initial calls := 0
   p := point(1, 2.5)
   q := pixel(3, 'rgb', 4)
   counter := 99999999999999999999 + 16rFF
   write(p.x, q.colour, p.nosuch, &null)
   every write(1 to 3)
   case p.x of {
      1: write("one")
      default: fail
   }
   "abc" ? write(move(1))
   return modproc(args)
end

procedure shown()
   return 1e300
end

procedure dropped()
   return unused_rec(1)
end
