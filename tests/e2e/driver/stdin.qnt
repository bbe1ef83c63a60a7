# "-" translates standard input into stdin.u, or with -O into the -O name.
procedure main()
end
