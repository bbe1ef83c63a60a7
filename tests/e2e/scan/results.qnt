# The value of a scanning expression is read while its own subject is in
# place: &pos, &subject and a piece of &subject name the inner keywords,
# and a scan in the subject's own expression keeps apart from the outer one.
# A scan in the default of a case goes on to what follows the case.
procedure main()
   local t, x, y, l
   t := "abc"
   "outer" ? {
      move(2)
      x := (t ? (move(1) & &pos))
      y := (t ? &subject)
      l := [(t ? &pos), (t ? (tab(3) & &subject)), (t ? move(2))]
      write("x=", x, " y=", y, " l=", l[1], ",", l[2], ",", l[3], " &pos=", &pos)
      t ? (x := &pos)
      write("assigned inside: ", x, " outer &subject: ", &subject)
   }
   every writes(" [", ((if ("aae" ? any('ab')) then t else "ad") ? upto('bcd')), "]")
   write()
   every writes(" ", *((if ("x" ? any('ab')) then t else "ba") ? (tab(2) || "-" || tab(0))) \ 2)
   write()
   every writes(" ", (("ab" ? move(1)) || ("cd" ? tab(0))) ? (move(1) | move(2)))
   write()
   every t := 0 to 1 do
      write("case ", case (case t of { 0: 11; default: ("c" ? many('abc')) }) of { 11: "x"; 2: "y"; default: "z" })
end
