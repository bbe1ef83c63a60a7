# A monitored program that tries to become concurrent.
procedure main()
   write("target: spawning")
   &error := 1
   T := spawn(create 1) | write("spawn failed with error ", &errornumber)
   &error := 0
   write("target: spawning again")
   T := spawn(create 1)
   write("target: after spawn ", image(T))
end
