# A monitored program that ends by stop.
procedure main()
   stop("stopper.icx stops")
end
