# A generator's arguments stay as they were while what follows it runs:
# an if or case between the generator and the operation that uses both
# may not reuse the generator's argument slots for the operation's result.
procedure twice(x)
   suspend x | x + 1
end

procedure main()
   local a
   a := 4
   every writes(" ", twice(3) - (if a = 4 then a else 7)); write()
   every writes(" ", twice(3) - (if a = 5 then 7 else a)); write()
   every writes(" ", twice(3) - (if a = 4 then (1 | 2) else 7)); write()
   every writes(" ", twice(3) - (if a = 4 then 1 else (1 | 2))); write()
   every writes(" ", twice(3) - (case a of { 4: 1; default: 2 })); write()
   every writes(" ", twice(3) - (1 to 2)); write()
   every writes(" ", twice(*[18, 18, a]) - (if not (4 = (16 - a)) then (case a of { 0: 16; default: a }) else 0)); write()
end
