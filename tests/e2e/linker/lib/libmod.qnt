# A library module: linked by the tests along QPATH.
procedure libfn()
   return libhelper()
end

procedure libhelper()
   return 1
end
