# WinAssociate: the program the desktop's MIME data names for an
# extension, found along PATH; nothing is created on the way.
procedure main()
   every ext := "txt" | "TXT" | "md" | "zzz" | "../x" | "a/b" | repl("t", 32) | repl("t", 40) do
      write(left(image(ext), 12), " ", WinAssociate(ext) | "failed")
   &error := 2
   WinAssociate(3) | write("integer: error ", &errornumber, " ", image(&errorvalue))
   WinAssociate() | write("omitted: error ", &errornumber, " ", image(&errorvalue))
end
