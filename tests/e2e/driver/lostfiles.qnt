# A command line that would lose a file is refused (see lostfiles.cmd).
procedure main()
   write("one")
end
