# Region and stack sizes come from the memory the process may really use,
# and large powers do not read the memory figures each time (see
# memsizing.cmd).
procedure main(args)
   local x
   every 1 to (integer(args[1]) | 1) do x := 2 ^ 68
   write(x)
end
