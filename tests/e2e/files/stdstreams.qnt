# The standard streams as files: &input read line by line, &output on a
# full disk, and positions past 2 GiB.  The command runs each case.
procedure main(args)
   case args[1] of {
      "input": {
         write(image(read()))
         write(image(reads(, 3)))
         write(image(read()))
         write(image(reads(, -1)))
         every write("! ", !&input)
         read() | write("end")
      }
      "full": write("only line")
      "fullwrites": { writes("no line end"); write(&errout, "after") }
      "big": {
         f := open("big.bin", "r") | stop("no big file")
         seek(f, 0)
         write(where(f))
         seek(f, 2147483649)
         write(where(f))
         write(image(reads(f, 3)))
         close(f)
      }
   }
end
