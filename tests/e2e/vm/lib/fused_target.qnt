# Runs the same sums and comparisons while unwatched, then watched: the
# watched run must report each instruction of every sequence the loop had
# fused, and each operator's call and result.
global T

procedure step(a)
   local b
   b := 2
   return [a + b, a - 1, (a < b) | "no", T[a] || ""]
end

procedure main()
   local i, L, s
   T := ["p", "q", "r", "s"]
   every i := 1 to 4 do {
      EvSend("tick", i)
      L := step(i)
      s := ""
      every s ||:= " " || !L
      write("step ", i, ":", s)
      }
end
