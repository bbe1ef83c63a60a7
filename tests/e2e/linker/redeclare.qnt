# A procedure that a linked module defines too is an inconsistent
# redeclaration: a counted link error, and no output is left.
link libmod
procedure main()
   libfn()
end
procedure libhelper()
end
