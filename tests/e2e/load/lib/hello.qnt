# A program to be loaded: it reports what it was given and how its own
# globals and clock start.
global count

procedure main(args)
   count := (\count + 1) | 1
   writes("hello.icx main:")
   every writes(" ", !args)
   write()
   write("  &progname ", image(&progname), ", count ", count)
   write("  &time from its own start is small: ", if &time < 300 then "yes" else "no")
   write(&errout, "  a line on its &errout")
   return *args
end
