# Recursion without end overflows the evaluation stack: run-time error 301,
# never a crash.
procedure deeper(n)
   return deeper(n + 1)
end

procedure main()
   write("going down")
   deeper(1)
   write("never reached")
end
