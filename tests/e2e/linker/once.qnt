# One module reached under two paths (the same ucode copied to two
# directories) is linked once: no redeclaration of its procedures.  Named
# twice under the same path, it is read once.
link "one/libmod", "two/libmod"
link libmod, libmod
procedure main()
   libfn()
end
