# A damaged icode file given to load is run-time error 214 with the file
# name, which the loader can handle; the process goes on loading and
# running programs.  Not handled, it ends the loader like any error.
procedure main()
   &error := -1
   every f := "garbage.icx" | "truncated.icx" | "short.icx" | "version.icx" |
              "header.icx" | "names.icx" | "proc.icx" do {
      write(f, ": ", (load(f), "loaded") | (&errornumber || " " || image(&errorvalue)))
      }
   write("-- a good program still loads and runs")
   C := load("hello.icx", ["after", "damage"]) | stop("cannot load hello.icx")
   write("result ", @C)
   &error := 0
   load("names.icx")
   write("not reached")
end
