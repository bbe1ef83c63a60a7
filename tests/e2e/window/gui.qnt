# What the GUI virtual machine shows in its console window, chosen by the
# first argument.
procedure main(args)
   case args[1] of {
      "lines": {
         every i := 1 to 30 do write("line ", i)
         writes("no line end")
         exit(3)
      }
      "split": {
         write("to the file")
         write(&errout, "to the console")
      }
      "flush": flush(&output)
      "features": write(if &features == "console window" then "console window" else "no console window")
      "bytes": {
         # NUL bytes are characters like the others; a line far longer
         # than any buffer arrives whole.
         write("a\0b")
         write(repl("x", 30000))
      }
      "input": write("read ", image(read()) | "nothing")
   }
end
