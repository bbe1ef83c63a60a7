# exit's statuses, and exit(10101) in a thread made by spawn, which ends
# only that thread.
procedure worker()
   write("worker starts")
   exit(10101)
   write("never here")
end

procedure main(args)
   case args[1] of {
      "none": exit()
      "three": exit(3)
      "thread": {
         t := spawn(create worker())
         wait(t)
         write("main goes on")
         exit(10101)
      }
   }
end
