# Linking and binding: the output is named after the first ucode file, bound
# when it has no extension (or ends in .exe, or with -B), and the ucode files
# of translated sources are removed unless -K.  A stand-in virtual machine
# beside a private copy of the translator is what gets bound.
procedure main()
   write("linked")
end
