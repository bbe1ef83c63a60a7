# A run-time error in a thread ends the program with the report of that
# thread, while the main thread waits for its result.  The main thread
# writes before it starts the thread: the error may end the program at any
# moment after that.

procedure divide(a, b)
   return a / b
end

procedure main()
   write("waiting")
   t := spawn(create divide(1, 0))
   write(<<@ t)
end
