# A source read from standard input, written with CR LF line ends.
$define CR 13
procedure main()
   x := CR

   s := "a_
     b"
end
