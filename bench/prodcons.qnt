# prodcons: a producer thread and the main program as its consumer pass N
# small integers through the producer's outbox (x @>> &null there, <<@ T
# here), printing the same line as the peers.  The weighted sum checks
# that every message arrived, once, in the order it was sent.
procedure main(args)
   local n, t, k, x, s, w
   n := integer(args[1]) | 1000000
   t := spawn(create producer(n))
   s := 0
   w := 0
   every k := 1 to n do {
      x := <<@ t
      s +:= x
      w := (w + k * (x % 1000)) % 1000003
   }
   write("prodcons ", n, " ", s, " ", w)
end

procedure producer(n)
   every (1 to n) @>> &null
end
