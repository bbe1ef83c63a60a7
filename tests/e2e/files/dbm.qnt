# dbm files answer like tables: insert, fetch, member, key, delete,
# subscripts, !d and *d; they close and reopen read-only; a lock held by
# another process keeps an open waiting, "lock=no" passes it.
procedure main(args)
   &error := -1
   case (args[1] | "") of {
      "hold": {
         d := open("db", "d") | stop("hold: no open")
         write("holding")
         delay(3000)
         close(d)
      }
      "wait": {
         d := open("db", "d", 500) | write("wait 500 fails: ", &errornumber, " ", &errortext)
         d := open("db", "d", "lock=no") | stop("lock=no fails")
         write("lock=no opens: ", *d)
         close(d)
         open("db", "d", "lock=maybe") | write("lock=maybe: ", &errornumber)
      }
      default: tables()
   }
end

procedure tables()
   d := open("db", "d") | stop("no dbm")
   write(image(insert(d, "one", 1, "two", "2")))
   d["three"] := "3"
   d[4] := repl("x", 300)
   write(fetch(d, "one"), " ", d["two"], " ", d["three"], " ", *d[4])
   fetch(d, "five") | write("fetch of an absent key fails")
   write(image(d["five"]))
   write(member(d, "one", "two"))
   member(d, "five") | write("member of an absent key fails")
   write(*d)
   L := []; every put(L, key(d)); every writes(" ", !sort(L)); write()
   L := []; every put(L, *!d); every writes(" ", !sort(L)); write()
   d["one"] := "uno"
   write(d["one"])
   delete(d, "two", "five")
   write(*d)
   insert(d, "k") | write("insert of a key without a value: ", &errornumber)
   write(image(close(d)))
   d := open("db", "dr") | stop("no read-only open")
   write(d["one"], " ", *d)
   (d["x"] := "y") | write("a store into a read-only database fails")
   insert(d, "x", "y") | write("so does insert")
   write(*d)
   close(d)
end
