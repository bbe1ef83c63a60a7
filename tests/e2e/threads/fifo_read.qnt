# A thread blocked opening and reading a FIFO is outside the count of
# running threads: the main thread collects meanwhile, and the reader gets
# its line when the command feeds the FIFO a second later.
procedure reader()
   f := open("ff") | stop("no fifo")
   write("reader got ", read(f))
   close(f)
end

procedure main()
   t := spawn(create reader())
   delay(300)
   n := &collections
   every 1 to 3 do collect()
   if &collections - n >= 3 then write("collected while the reader waits")
   wait(t)
   write("done")
end
