# Messages between threads that run at the same time: results through a
# thread's outbox, values down through its inbox, activation of a running
# thread, x @ &null inside one, a full inbox, and threads that end while
# somebody waits for them.

procedure producer(n)
   every (1 to n) @>> &null
end

# Doubles what it is sent until it is sent "stop".
procedure doubler()
   while (x := <<@ &null) ~=== "stop" do
      (2 * x) @>> &null
end

# Once told the parent is about to sleep on its full inbox, and given the
# time to, sums what it receives up to and including the value n + 1.
procedure drain(n, side)
   local s, v
   <<@ side
   500 <<@ condvar([])
   s := 0
   while v := 5000 <<@ &null do {
      s +:= v
      if v = n + 1 then break
   }
   return s
end

# Waits up to 2 s on q, after telling the parent it is about to.
procedure taker(q, ready)
   local t0, r
   "waiting" @>> ready
   t0 := &now
   r := (2000 <<@ q) | "nothing"
   return r || (if &now - t0 >= 2 then " after the full limit" else " early")
end

procedure main()
   write("-- a thread's result comes back through its outbox")
   t := spawn(create 6 * 7)
   write("<<@ t: ", image(<<@ t) | "failed")
   write("<<@ t once it has ended: ", image(<<@ t) | "failed")
   t := spawn(create &fail)
   write("<<@ on a thread that ended with nothing: ", image(<<@ t) | "failed")
   write("receive(t, -1) on it: ", image(receive(t, -1)) | "failed")

   write("-- a producer and a consumer")
   t := spawn(create producer(20000))
   n := s := 0
   while x := <<@ t do {
      n +:= 1
      if x ~= n then write("out of order: ", x, " at ", n)
      s +:= x
   }
   write(n, " values, sum ", s)

   write("-- down through the inbox, back through the outbox")
   t := spawn(create doubler())
   every i := 1 to 3 do i @>> t
   every 1 to 3 do writes(<<@ t, " ")
   write()
   write("activation sends and waits for the answer: ", 10 @ t, " ", 21 @ t)
   send(t, 50, 1)
   write("receive(t, -1): ", receive(t, -1))
   "stop" @>> t
   write("after stop: ", image(<<@ t) | "failed")

   write("-- x @ &null in a thread: report to the parent, wait for its answer")
   t := spawn(create ("ready" @ &null) || "!")
   write("the thread said ", <<@ t)
   "go" @> t
   write("its result: ", <<@ t)

   write("-- a full inbox")
   side := condvar([])
   t := spawn(create drain(50, side))
   write("-50 <@ t: ", -50 <@ t)
   every i := 1 to 50 do i @> t | write("send ", i, " failed")
   write("51st @>: ", image(51 @> t) | "failed", ", inbox still ", 0 <@ t)
   "go" @> side
   # A sender that filled a queue sleeps until the receiver has taken all
   # but 50 / 50 + 1 = 2 values.
   write("@>> waited until at most 2 were left: ", (51 @>> t <= 3, "yes") | "no")
   write("the thread received ", <<@ t)

   write("-- a timed receive woken for a value somebody else took waits on")
   q := condvar([])
   ready := condvar([])
   t := spawn(create taker(q, ready))
   <<@ ready
   "v" @> q
   mine := (<@ q) | "nothing"
   theirs := <<@ t
   ok := &null
   if mine == "v" then
      ok := (theirs == "nothing after the full limit")
   else
      ok := (theirs == "v early")
   write("one of the two took it, and nobody left empty-handed early: ", (\ok, "yes") | "no")
end
