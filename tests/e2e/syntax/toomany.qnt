# The twelfth error of a file is a syntax error: the translator gives up
# at once, with the count of errors as its status.
procedure main()
   &a1; &a2; &a3; &a4; &a5; &a6; &a7; &a8; &a9; &a10; &a11
   x := )
   y := )
end
