# A monitored program that tells its monitor where it is, so that the
# monitor can change what it watches as the program runs.
procedure main()
   every i := 1 to 4 do {
      EvSend("tick", i)
      i < 3
      }
   EvSend("phase", "generators")
   every writes(" ", find("a", "banana")) \ 2
   write()
   write("first: ", first(3))
end

procedure first(n)
   every x := gen(n) | (5 | 6) do
      if x = 2 then return x
end

procedure gen(n)
   suspend 1 to n
end
