# A program that ends by stop: the end of a loaded program, which hands
# control back to its loader.
procedure main()
   write("stopper.icx runs")
   stop("stopper.icx stops")
   write("not reached")
end
