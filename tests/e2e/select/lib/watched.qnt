# Calls select for the monitor in select.qnt, which watches event 194.
procedure main()
   select(0)
   f := open("data.txt") | stop("no data.txt")
   select(f, f)
end
