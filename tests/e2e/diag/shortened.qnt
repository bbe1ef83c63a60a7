# The shortened images of diagnostics, as the trace lines show them: long
# strings and csets are cut, lists show at most six elements, a structure
# inside a structure shows only serial and size, and records on standard
# error show no fields.
record point(x, y)

procedure f(x)
end

procedure none()
end

procedure main()
   L7 := [1, 2, 3, 4, 5, 6, 7]
   &trace := -1
   f("0123456789abcdef")
   f("0123456789abcdefg")
   f("tab\there\x80")
   f('abcdefghijklmnopq')
   f('abcdefghijklmnop')
   f(L7)
   f([1, 2, 3, 4, 5, 6])
   f([L7, [], "s"])
   f(list(8, 2.5))
   f(point(L7, "far too long for one image"))
   f(10^39)
   f(-(2^70))
   f(0.1)
   f(&null)
   f(main)
   f(&errout)
   f(&main)
   f()
   none()
   &trace := 0
end
