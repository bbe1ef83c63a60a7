# Keywords that need nothing beyond the interpreter.
procedure depth()
   return &level
end

procedure main()
   every write("&version: ", &version)
   write("&null: [", &null, "]")
   write("&fail: ", &fail | "fails")
   write("&level: ", &level, " ", depth())
   write("&line: ", &line, " &file: ", &file)
   write("&subject: [", &subject, "] &pos: ", &pos)
   write("&digits: ", &digits)
   write("&lcase: ", &lcase)
   write("&ucase: ", &ucase)
   write("&letters: ", &letters)
   write("&e, &phi, &pi: ", &e, " ", &phi, " ", &pi)
   write("mouse codes: ", &lpress, &mpress, &rpress, &lrelease, &mrelease, &rrelease,
         &ldrag, &mdrag, &rdrag, &resize)
   write("&progname: ", &progname)
   write("&error, &trace, &dump: ", &error, " ", &trace, " ", &dump)
   write("&errornumber: ", &errornumber | "fails", " &errorvalue: ", &errorvalue | "fails",
         " &errortext: [", &errortext, "]")
   write("&errno: ", &errno)
   writes("&collections:")
   every writes(" ", &collections)
   write()
   writes("&features, first lines:")
   every writes(" [", &features \ 6, "]")
   write()
   write("&time is a count: ", if &time >= 0 then "yes" else "no")
   write("&now is past 2020: ", if &now > 1577836800 then "yes" else "no")
   write(&output, "&output is a file")
   write("&x without an event window:")
   write(&x)
end
