# crossproc: a loaded program calls procedures of its loader that have never
# run, so their constants, globals and statics are first met from the loaded
# program's side, and must still be the loader's own.
global greeting
procedure hello()
   static count
   initial count := 0
   count +:= 1
   return greeting || " " || "from the loader, call " || count || " " || 2.5 || " " || 'x'
end
procedure main()
   greeting := "hello"
   C := load("caller.icx", [hello, hello]) | stop("cannot load caller.icx")
   write("result ", image(@C))
   write(hello())
end
