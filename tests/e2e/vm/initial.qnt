# Initial clauses run once per program, also when left by return or when
# the procedure is called again from inside its own clause; statics keep
# their values between calls, globals between procedures.
global total

procedure counted()
   static calls
   initial { calls := 0; write("  counted: initial clause") }
   calls := calls + 1
   return calls
end

procedure early()
   initial { write("  early: initial clause returns"); return "from initial" }
   return "from the body"
end

procedure inner(n)
   initial { write("  inner: initial clause, calling inner again"); write("  ", inner(n + 1)) }
   return n
end

procedure add(n)
   total := total + n
end

procedure main()
   every 1 to 3 do write("  counted() = ", counted())
   write("  ", early())
   write("  ", early())
   write("  ", inner(1))
   write("  ", inner(5))
   total := 0
   every add(1 to 4)
   write("  total = ", total)
end
