# kbhit fails at once when no key is waiting (or there is no terminal).
procedure main()
   write(if kbhit() then "a key is waiting" else "no key waiting")
end
