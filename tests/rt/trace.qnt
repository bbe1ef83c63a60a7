procedure main()
   &trace := -1
   f(3)
end

procedure f(n)
   return n
end
