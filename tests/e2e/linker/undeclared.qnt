# An undeclared identifier becomes a local of its procedure; with -u the
# linker warns about it (a warning, not an error).  One that names a builtin
# function becomes that builtin, without a warning.
procedure main()
   x := 1
   write(x)
end
