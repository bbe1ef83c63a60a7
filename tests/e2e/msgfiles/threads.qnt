# Two threads open HTTP URLs of a peer that answers each after a pause:
# both opens and reads wait at once, and each thread gets its own reply,
# while a third thread's refused open fails on its own.
procedure fetch(port, which)
   f := open("http://127.0.0.1:" || port || "/slow" || which, "m") | return "open failed: " || &errortext
   s := read(f) | "read failed"
   close(f)
   s @>> &null
end

procedure main(args)
   t1 := spawn(create fetch(args[1], 1))
   t2 := spawn(create fetch(args[1], 2))
   # A third fails to connect meanwhile: its error returns to its own open.
   t3 := spawn(create ((open("http://127.0.0.1:" || args[2] || "/", "m") | &errornumber) @>> &null))
   write("one: ", <<@ t1)
   write("two: ", <<@ t2)
   write("three: ", <<@ t3)
end
