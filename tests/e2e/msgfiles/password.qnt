# A refused POP URL: neither the offending value nor the traceback's image
# of open's arguments shows the password.
procedure main()
   open("pop://bob:secret@127.0.0.1:1/inbox", "m")
end
