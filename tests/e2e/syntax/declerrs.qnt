# Counted errors that are not syntax errors: each is reported, counted,
# and translation goes on to the end of the file.
invocable q, "p"
global g
procedure x(a)
   local b, b
   local a
   &foo
   &fail
end
record x(f)
record g(f, f)
procedure p()
   break
end
procedure p2()
   next
   while 1 do next
end
procedure p3()
   create break
   create suspend 1
   create return 1
   create fail
   every create next
end
procedure p4()
   case 1 of {
      default : 1
      2 : 3
      default : 4
   }
end
procedure p5()
   while create break break
end
