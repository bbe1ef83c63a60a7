# A range whose limit is not an integer: the traceback shows the step of
# "i to j" as 1, compiled as interpreted.
procedure main()
   local s
   s := "x"
   every write(1 to s)
end
