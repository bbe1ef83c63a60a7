# cofail(C): enter C as if the running co-expression had failed; what comes
# back (a value or failure) is cofail's outcome.  C defaults to the
# activator; a co-expression that never ran starts as on activation.
procedure body()
   local v
   write("body starts")
   v := cofail()
   write("body resumed with ", image(v))
   cofail(&null) | write("body: its activator failed back")
   return "body's result"
end

procedure bouncer(D)
   write("bouncer resumed by ", image(cofail(D)) | "failure")
   return "from bouncer"
end

procedure main()
   C := create body()
   write("@C: ", image(@C) | "failed")
   write("\"x\" @ C: ", image("x" @ C) | "failed")
   write("cofail(C): ", image(cofail(C)) | "failed")
   write("C's results: ", *C)

   write("fresh co-expression: ", image(cofail(create (write("  it runs") & "its result"))))
   E := create |"again"
   write("fresh generator: ", image(cofail(E)), ", then @: ", image(@E))

   # A co-expression suspended in an activation sees that activation fail.
   M := &current
   B := create bouncer(M)
   write("main activates B: ", image(@B) | "failed")
   write("main activates B again: ", image("v" @ B) | "failed")

   cofail(&main) | write("cofail(&main) in main: fails")
   cofail() | write("cofail() in main: fails")
   &error := -1
   cofail(3) | write("cofail(3): ", &errornumber, " ", image(&errorvalue))
   cofail("x") | write("cofail(\"x\"): ", &errornumber, " ", image(&errorvalue))
end
