# A thread that ends wakes whoever waits on its queues, which takes their
# locks.  Here the main thread holds its inbox's lock while the thread
# ends, and collects after dropping the thread: the collection must leave
# the ending thread alone rather than release it and wait for it to go,
# which it cannot do before the lock is given back.

procedure worker()
   return 5
end

procedure main()
   # Condition variables are numbered downwards in the order they are
   # made.  spawn makes the thread's queues: its outbox (two conditions,
   # c - 1 and c - 2), then its inbox (c - 3 and c - 4); locking one of a
   # queue's conditions takes the queue's lock.
   c := condvar()
   t := spawn(create worker())
   lock(c - 3)
   write("the thread returned ", <<@ t)
   t := &null
   collect()
   write("collected while the thread waits for its inbox's lock")
   unlock(c - 3)
   collect()
   write("collected after it ended")
end
