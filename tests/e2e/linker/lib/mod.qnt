procedure modproc(a)
   suspend a | &fail
end
