procedure main()
   f(3)
end

procedure f(n)
   return n + "x"
end
