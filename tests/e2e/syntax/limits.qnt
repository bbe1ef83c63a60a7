# Sources of absurd size and shape end in ucode or in reported errors:
# the cases are made by limits.cmd.  This file is the smallest of them.
procedure main()
   x := not not not not not not not not not not not not not not not not y
end
