# The time keywords: &clock and &dateline each generate the time and then
# the zone; &date one value.
procedure main()
   every write(&clock)
   every write(&dateline)
   write(&date)
end
