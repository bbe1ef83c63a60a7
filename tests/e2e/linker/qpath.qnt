# A link declaration is followed along QPATH when the module is not in the
# current directory; the linked procedure is kept, the library's own
# helper with it.
link libmod
procedure main()
   libfn()
end
