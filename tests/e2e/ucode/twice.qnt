# The same source translated twice in one run: the second ucode file must
# still name its source file, although the first one already did.
procedure main()
   write(1)
end
