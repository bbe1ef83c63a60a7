# The error log gets the report and the traceback too; there a record
# shows its fields, which standard error leaves out to keep reports short.
record point(x, y)

procedure inner(p)
   return p.x + p.y
end

procedure main()
   inner(point(3, "y"))
end
