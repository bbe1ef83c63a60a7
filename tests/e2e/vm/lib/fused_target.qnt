# Runs the same sums and comparisons while unwatched, then watched: the
# watched run must report each instruction of every sequence the loop had
# fused, and each operator's call and result.
procedure step(a)
   local b
   b := 2
   return [a + b, a - 1, (a < b) | "no"]
end

procedure main()
   local i, L, s
   every i := 1 to 4 do {
      EvSend("tick", i)
      L := step(i)
      s := ""
      every s ||:= " " || !L
      write("step ", i, ":", s)
      }
end
