# A run-time error in a thread ends the program with the report of that
# thread, while the main thread waits for its result.

procedure divide(a, b)
   return a / b
end

procedure main()
   t := spawn(create divide(1, 0))
   write("waiting")
   write(<<@ t)
end
