# qentt -E: the preprocessed text goes to standard output, nothing is
# translated or linked.
$define GREETING "Hello"
$ifdef _UNIX
procedure main()
   write(GREETING)
end
$else
this is not seen
$endif
