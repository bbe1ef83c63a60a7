# Output that cannot be written fails the run (see lostoutput.cmd).
$define GREETING "hello"
procedure main()
   write(GREETING)
end
