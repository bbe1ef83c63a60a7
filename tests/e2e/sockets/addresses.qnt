# Addresses open refuses, each with the reason in &errno (or, for a raw
# socket without its protocol, &errornumber), and a connect that gives up
# when its timeout has passed.
procedure try(label, addr, mode, x)
   local f
   errorclear()
   &errno := 0
   if f := open(addr, mode, x) then {
      write(label, ": opened")
      close(f)
   }
   else if &errornumber ~= 0 then
      write(label, ": fails, ", &errornumber, " ", image(&errorvalue))
   else
      write(label, ": fails, errno ", &errno)
end

procedure main(args)
   port := args[1]
   if args[2] == "timeout" then {
      # A peer whose backlog is full never answers: the timeout ends the wait.
      try("timeout 300", "127.0.0.1:" || port, "n", 300)
      return
   }
   closed := args[2]
   every s := ":0" | "127.0.0.1:" | "127.0.0.1:http" | "127.0.0.1:0x" | "127.0.0.1" do
      try(image(s), s, "n")
   try("64-character local part", repl("a", 64) || "@127.0.0.1:" || port, "n")
   try("65-character local part", repl("a", 65) || "@127.0.0.1:" || port, "n")
   try("empty local part", "@127.0.0.1:" || port, "n")
   try("empty host after @", "x@:" || port, "n")
   try("closed port", "127.0.0.1:" || closed, "n")
   try("512 characters", repl("a", 512 - *":" - *port) || ":" || port, "n")
   try("raw without proto", "127.0.0.1:" || port, "nr")
   try("raw proto=256", "127.0.0.1:" || port, "nr", "proto=256")
   try("raw proto=", "127.0.0.1:" || port, "nr", "proto=")
end
