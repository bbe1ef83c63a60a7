# A fault in a plug-in function with a SIGSEGV handler set: the handler
# runs once, and the program then ends by SIGSEGV instead of faulting for
# ever.
global runs

procedure h(s)
   runs +:= 1
   write("handler run ", runs, ": ", s)
end

procedure main()
   runs := 0
   trap("SIGSEGV", h)
   crash := loadfunc("./libtp.so", "crash")
   write("calling crash")
   crash()
   write("not reached")
end
