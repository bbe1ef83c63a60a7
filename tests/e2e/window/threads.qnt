# Four threads open and close windows at the same time, with events
# queued and collections between; every window opens, every close ends it,
# and the serial numbers of all the windows are distinct.
procedure churn(id, n)
   local i, w, q, seen
   seen := set()
   every i := 1 to n do {
      w := open("t" || id || "-" || i, "g") | return "open failed: " || &errornumber
      q := Pending(w, id, i)
      if q[-1] ~= i then return "lost event in " || image(w)
      insert(seen, image(w) ? (="window_" & tab(upto(':'))))
      every 1 to 5 do [i, string(i)]
      close(w)
   }
   return seen
end

procedure main(args)
   n := integer(args[1]) | 200
   L := []
   every id := 1 to 4 do put(L, spawn(create churn(id, n)))
   all := set()
   every t := !L do {
      wait(t)
      r := @t | stop("no result")
      if type(r) ~== "set" then stop(r)
      all ++:= r
   }
   write(*all, " distinct windows")
   write("last ", image(open("after", "g")))
end
