# Message queues as one thread sees them: the inbox and outbox of a
# co-expression, lists as queues, the limits set with n <@ t, and sends and
# receives that find a queue full or empty.

procedure main()
   c := create 1

   write("-- the inbox of c: each send answers the size after it")
   write("@>: ", image(10 @> c) | "failed")
   write("@>: ", image(20 @> c) | "failed")
   write("@>>: ", image(30 @>> c) | "failed")
   write("0 <@ c (inbox size): ", image(0 <@ c) | "failed")
   write("<@ c (its outbox is empty): ", image(<@ c) | "failed")
   write("0 <<@ c (no wait): ", image(0 <<@ c) | "failed")

   write("-- a full inbox: @> fails and leaves it as it was")
   write("-3 <@ c (inbox limit 3): ", image(-3 <@ c) | "failed")
   write("@>: ", image(40 @> c) | "failed")
   write("0 <@ c: ", image(0 <@ c) | "failed")
   write("send(c, 40): ", image(send(c, 40)) | "failed")
   write("-4 <@ c (limit raised): ", image(-4 <@ c) | "failed")
   write("@>: ", image(40 @> c) | "failed")

   write("-- the current co-expression's own queues")
   write("@> &null (own outbox): ", image("a" @> &null) | "failed")
   write("@>> &null: ", image("b" @>> &null) | "failed")
   write("0 <@ &null (own inbox size): ", image(0 <@ &null) | "failed")
   write("2 <@ &null (outbox limit 2): ", image(2 <@ &null) | "failed")
   write("@> &null: ", image("c" @> &null) | "failed")
   write("send(&null, x): ", image(send(&null, "c")) | "failed")
   write("<@ &current (own outbox, oldest first): ", image(<@ &current) | "failed")
   write("<<@ &current: ", image(<<@ &current) | "failed")
   write("0 <<@ &current (now empty): ", image(0 <<@ &current) | "failed")
   write("<@ &null (own inbox is empty): ", image(<@ &null) | "failed")
   write("receive(): ", image(receive()) | "failed")
   write("receive(&null, 0): ", image(receive(&null, 0)) | "failed")
   write("0 <<@ &null: ", image(0 <<@ &null) | "failed")

   write("-- send and receive through another co-expression")
   d := create 2
   write("send(d, 7): ", image(send(d, 7)) | "failed")
   write("send(d, 8, 1): ", image(send(d, 8, 1)) | "failed")
   write("0 <@ d: ", image(0 <@ d) | "failed")
   write("receive(d) (its outbox is empty): ", image(receive(d)) | "failed")
   write("*d counts its results, not its queues: ", image(*d) | "failed")

   write("-- a list is a queue that never fills")
   L := [1, 2]
   write("3 @> L: ", image(3 @> L) | "failed")
   write("4 @>> L: ", image(4 @>> L) | "failed")
   write("<@ L: ", image(<@ L) | "failed")
   write("<<@ L: ", image(<<@ L) | "failed")
   write("0 <<@ L: ", image(0 <<@ L) | "failed")
   write("5 <@ L (limit 5, answers the size): ", image(5 <@ L) | "failed")
   write("0 <@ L (size only): ", image(0 <@ L) | "failed")
   every 5 to 9 do 0 @> L
   write("*L: ", image(*L) | "failed")
   write("100 <<@ L: ", image(100 <<@ L) | "failed")
   L := []
   write("<@ []: ", image(<@ L) | "failed")
   write("<<@ [] with 50 ms: ", image(50 <<@ L) | "failed")
   write("0 <<@ []: ", image(0 <<@ L) | "failed")
   P := list(3, 7)
   write("@> on a packed list: ", image(8 @> P) | "failed")
   write("<@ on a packed list: ", image(<@ list(2, 2.5)) | "failed")
   write("<<@ on a packed list: ", image(<<@ list(2, 9)) | "failed")
   every writes(!P, " ")
   write()
end
