# Functions of a plug-in library: each kind of answer, arguments through the
# run time's conversions, init at every loadfunc, a name found with its
# underscore, a ".dll" name that loads the ".so", and libraries found by
# bare name in the plug-in directories beside the virtual machine.
procedure main()
   ident := loadfunc("./libtp.so", "ident")
   write(image(ident), ": ", image(ident("abc")), " ", image(ident([1, 2])[2]))
   write("nothing: ", image(loadfunc("./libtp.so", "nothing")()) | "fails")
   write("sum: ", image(loadfunc("./libtp.so", "sum")(1, "2.5", 3)))
   write("init calls after four loads: ", loadfunc("./libtp.so", "inits")())
   write("under: ", image(loadfunc("./libtp.so", "under")()))
   write("by its .dll name: ", image(loadfunc("./libtp.dll", "ident")("dll")))
   write("beside the VM: ", image(loadfunc("libbare.so", "ident")("bare")))
   write("beside the VM by its .dll name: ", image(loadfunc("libbare.dll", "ident")("bare dll")))
   write("in the second directory: ", image(loadfunc("libdeep.so", "ident")("deep")))

   &error := -1
   loadfunc("./libtp.so", "complain")(1)
   write("complain: error ", &errornumber, " ", image(&errorvalue))
   loadfunc("./libtp.so", "sum")(1, "two")
   write("sum: error ", &errornumber, " ", image(&errorvalue))
   loadfunc("nolib.so", "f")
   write("nolib.so: error ", &errornumber, ", value ", if &errorvalue then "given" else "none")
   loadfunc("./libtp.so", "nosuch")
   write("nosuch: error ", &errornumber)
   loadfunc([], "f")
   write("a list: error ", &errornumber, " ", image(&errorvalue))
   &error := 0

   loadfunc("./libtp.so", "complain")("x")
end
