# Calls the procedures its loader hands it, before the loader has run them.
global shared
procedure main(args)
   shared := "the loaded program's global"
   every p := !args do write(p())
   return shared
end
