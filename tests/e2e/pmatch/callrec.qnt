# A procedure whose pattern calls the procedure again recurses natively
# through the interpreter: the matcher ends the program with error 308
# before the native stack of the main thread runs out.
invocable all

procedure f(s)
   return pattern_match(s, pattern_stringfunccall(["f", "s"]))
end

procedure main()
   write(f("x"))
end
