# gen: generators -- a three-stage pipeline (a generator, a filter that
# fails to pass a value on, a map) driven by goal-directed evaluation, and a
# recursive generator of every permutation (counting derangements): the work
# of the peers of this benchmark, printing the same line.
procedure upto(a, b)
   while a <= b do {
      suspend a
      a +:= 1
   }
end

procedure nondiv3(v)
   if v % 3 ~= 0 then return v
end

procedure square(v)
   return v * v
end

# Suspends every permutation of a[k:] in place.
procedure perms(a, k)
   local i, t
   if k > *a then return a
   every i := k to *a do {
      t := a[k]; a[k] := a[i]; a[i] := t
      suspend perms(a, k + 1)
      t := a[k]; a[k] := a[i]; a[i] := t
   }
end

procedure main(args)
   local n, m, total, a, p, nperm, nder, i
   n := integer(args[1]) | 4000000
   m := integer(args[2]) | 9
   total := 0
   every total := (total + square(nondiv3(upto(1, n)))) % 1000000007
   a := []
   every put(a, 0 to m - 1)
   nperm := nder := 0
   every p := perms(a, 1) do {
      nperm +:= 1
      if not (p[i := 1 to m] = i - 1) then nder +:= 1
   }
   write("gen ", n, " ", total, " ", m, " ", nperm, " ", nder)
end
